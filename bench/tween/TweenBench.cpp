// What a frame of tweens costs: many property tweens ticking, sequences
// ticking, and making and recycling short tweens as panels fade all day.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"

using namespace engine;

static void BM_TickPropertyTweens(benchmark::State& state)
{
    Engine::Instance().Reset();
    Tweens::Clear();
    // The tweens keep pointers into this vector, so it must not be resized while they live.
    std::vector<float> values(state.range(0));
    // At 1/60 s a tick, a length of 1e9 s is never reached, so the number of live tweens stays
    // constant.
    for (auto& v : values)
        Tweens::To(&v, 1, 1e9).SetLoops(-1, eLoopType::Yoyo);
    Time::frameCount += 1; // a tween waits out the frame it was made in
    for (auto _ : state)
        Tweens::Tick(1.0 / 60, 1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Tweens::Clear();
}
BENCHMARK(BM_TickPropertyTweens)->Arg(100)->Arg(1000)->Arg(10000);

static void BM_TickSequences(benchmark::State& state)
{
    Engine::Instance().Reset();
    Tweens::Clear();
    std::vector<float> values(state.range(0) * 3);
    // Each sequence owns three neighbouring floats: i = 2 uses 6, 7 and 8.
    for (int i = 0; i < state.range(0); ++i) {
        Sequence s = Tweens::NewSequence();
        // One pass lasts 1.2 s: 0.5 with the 0.25 tween alongside, a 0.2 gap, the callback, then
        // 0.5. That is about 72 ticks.
        s.Append(Tweens::To(&values[i * 3], 1, 0.5))
            .Join(Tweens::To(&values[i * 3 + 1], 1, 0.25))
            .AppendInterval(0.2)
            .AppendCallback([] { })
            .Append(Tweens::To(&values[i * 3 + 2], 1, 0.5));
        s.SetLoops(-1, eLoopType::Restart);
    }
    Time::frameCount += 1;
    for (auto _ : state)
        Tweens::Tick(1.0 / 60, 1.0 / 60);
    // Items are sequences, not the tweens inside them.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Tweens::Clear();
}
BENCHMARK(BM_TickSequences)->Arg(100)->Arg(1000);

static void BM_MakeAndRecycleFades(benchmark::State& state)
{
    Engine::Instance().Reset();
    // Argument 1 turns recycling on, 0 turns it off.
    Tweens::Setup({ .recycleTweens = state.range(0) != 0 });
    Tweens::Clear();
    float alpha = 0;
    for (auto _ : state) {
        Tween t = Tweens::To(&alpha, 1, 0.3).OnComplete([] { });
        // Killed in the iteration that made it, with no Tick between.
        t.Kill(true);
    }
    // Puts the default options back so the recycling choice does not carry over.
    Tweens::Setup({});
    Tweens::Clear();
}
BENCHMARK(BM_MakeAndRecycleFades)->Arg(1)->Arg(0);

BENCHMARK_MAIN();
