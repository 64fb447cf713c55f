// Dispatch rate of the message bus and the cost of an idle engine frame.
#include <benchmark/benchmark.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "framework/MonoBase.h"
#include "framework/MsgCenter.h"

namespace {

// Listener that the dispatch benchmarks send to: Start subscribes it to NextContent, the one id
// they send, and each delivery only bumps a counter, so the time measured is mostly the bus's own.
class Counter : public LogicBase {
public:
    void Start() override
    {
        MsgIds = { ChannelLogic::NextContent };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override { benchmark::DoNotOptimize(++count); }
    int64_t count = 0;
};

// Resets the shared engine, then builds the bus before its listeners. The caller owns `backend`,
// which the engine holds by address, so it must outlive the run.
void SetUpBus(int listeners, engine::HeadlessBackend& backend)
{
    auto& engine = engine::Engine::Instance();
    engine.Reset();
    engine.SetBackend(&backend);
    engine::Node::Create("MsgCenter")->AddComponent<MsgCenter>();
    for (int i = 0; i < listeners; ++i)
        engine::Node::Create("listener")->AddComponent<Counter>();
    // Gives Start, where the listeners register, a frame to run before any message is sent.
    backend.RunFrames(1);
}

// One message through MsgCenter to the logic manager and its chain.
void BM_Dispatch(benchmark::State& state)
{
    engine::HeadlessBackend backend;
    SetUpBus(static_cast<int>(state.range(0)), backend);
    // Made once and sent again each iteration, which keeps allocation out of the figure.
    auto msg = MsgBase::CreateMsg(ChannelLogic::NextContent);
    for (auto _ : state)
        MsgCenter::Instance->SendMsg(msg);
    // Counts messages sent, not deliveries: with 5 listeners one send is still one item.
    state.SetItemsProcessed(state.iterations());
    engine::Engine::Instance().Reset();
}
BENCHMARK(BM_Dispatch)->Arg(1)->Arg(5);

// A fresh record per send, as components do with SendMsg(record).
void BM_DispatchNewRecord(benchmark::State& state)
{
    engine::HeadlessBackend backend;
    SetUpBus(1, backend);
    for (auto _ : state)
        MsgCenter::Instance->SendMsg(std::make_shared<MsgData<int>>(ChannelLogic::NextContent, 1));
    state.SetItemsProcessed(state.iterations());
    engine::Engine::Instance().Reset();
}
BENCHMARK(BM_DispatchNewRecord);

class Idle : public engine::Component {
public:
    void Update() override { benchmark::DoNotOptimize(++ticks); }
    engine::Task Wait()
    {
        // Loops so the coroutine never finishes and the number of waiting ones stays constant.
        for (;;)
            co_await engine::WaitSeconds(3600);
    }
    int ticks = 0;
};

// One frame of an engine with 200 components and 100 waiting steps.
void BM_IdleFrame(benchmark::State& state)
{
    auto& engine = engine::Engine::Instance();
    engine.Reset();
    engine::HeadlessBackend backend;
    engine.SetBackend(&backend);
    std::vector<Idle*> idle;
    for (int i = 0; i < 200; ++i)
        idle.push_back(engine::Node::Create("n")->AddComponent<Idle>());
    // Only the first 100 of the 200 components also wait; all 200 have an Update.
    for (int i = 0; i < 100; ++i)
        idle[i]->StartCoroutine(idle[i]->Wait());
    backend.RunFrames(1);
    for (auto _ : state)
        backend.RunFrames(1);
    state.SetItemsProcessed(state.iterations());
    engine.Reset();
}
BENCHMARK(BM_IdleFrame);

} // namespace

BENCHMARK_MAIN();
