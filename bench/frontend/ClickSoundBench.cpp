// What giving every button its click sound costs a frame: the look through
// the interface tree that runs on each frame where the scene changed, over a
// tree larger than the client's (4,000 nodes, 400 of them buttons that have
// their sound already, as after the first look), and the first look that
// adds the 400 sounds.
#include <benchmark/benchmark.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "frontend/ClickSoundGiver.h"

using engine::Node;

namespace {

// Ten panels of 40 rows, each row a button with its picture and nine plain nodes under it.
Node* BuildTree()
{
    Node* canvas = Node::Create("Canvas");
    for (int p = 0; p < 10; ++p) {
        Node* panel = Node::Create("Panel", canvas);
        for (int r = 0; r < 40; ++r) {
            Node* row = Node::Create("Row", panel);
            auto* image = row->AddComponent<engine::Image>();
            row->AddComponent<engine::Button>()->targetGraphic = image;
            for (int c = 0; c < 8; ++c)
                Node::Create("Part", row);
        }
    }
    return canvas;
}

void BM_ScanOfAGivenTree(benchmark::State& state)
{
    engine::HeadlessBackend backend { engine::HeadlessBackend::eClock::Simulated };
    engine::Engine::Instance().Reset();
    engine::Engine::Instance().SetBackend(&backend);
    Node* canvas = BuildTree();
    auto* giver = canvas->AddComponent<ClickSoundGiver>();
    giver->mRoot = canvas;
    giver->Scan();
    for (auto _ : state)
        giver->Scan();
    Node::Destroy(canvas);
    backend.RunFrames(1);
    engine::Engine::Instance().Reset();
}
BENCHMARK(BM_ScanOfAGivenTree)->Unit(benchmark::kMicrosecond);

void BM_FirstScanAddingEverySound(benchmark::State& state)
{
    engine::HeadlessBackend backend { engine::HeadlessBackend::eClock::Simulated };
    engine::Engine::Instance().Reset();
    engine::Engine::Instance().SetBackend(&backend);
    for (auto _ : state) {
        state.PauseTiming();
        Node* canvas = BuildTree();
        auto* giver = canvas->AddComponent<ClickSoundGiver>();
        giver->mRoot = canvas;
        state.ResumeTiming();
        giver->Scan();
        state.PauseTiming();
        Node::Destroy(canvas);
        backend.RunFrames(1);
        state.ResumeTiming();
    }
    engine::Engine::Instance().Reset();
}
BENCHMARK(BM_FirstScanAddingEverySound)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
