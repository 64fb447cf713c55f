// The platform services' costs on the main thread:
// - TrackEvent with the desktop's file sink on: events per second, the
//   queue and the frame's write together (one flush per 60 events, about a
//   frame's worth in a busy scene);
// - a rewarded clip: the wall time from BridgeDwpo.ShowAD to the first
//   picture of the packaged trailer on the panel (the generated
//   RewardTrailer.mp4 of the build, else a small stand-in clip).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/media/VideoPlayer.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"
#include "framework/LogicBaseThread.h"
#include "framework/MsgCenter.h"
#include "platform/AnalyticsFileSink.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgePC.h"
#include "platform/DwpoUmengAna.h"
#include "platform/GroMoreAdUtils.h"
#include "platform/TrailerRewardAd.h"
#include "platform/UIRewardTrailer.h"
#include "startup/AppSettings.h"
#include "startup/GlobalPath.h"

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps runs going on at the same time apart, for example
// "ds-bench-ads-4321". The directory is created here, but removing it is left to the caller.
std::string ScratchDir(const char* name)
{
    auto dir = fs::temp_directory_path() / (std::string("ds-bench-") + name + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir.string();
}

void BM_TrackEventWithFileSink(benchmark::State& state)
{
    engine::Log::SetStderrEnabled(false);
    const std::string dir = ScratchDir("analytics");
    engine::Paths::SetPersistentDataPath(dir);
    GlobalPath::InitPersistentDataPath();
    AppSettings settings;
    // 2^40 bytes, far more than a run writes. The cast has to come before the shift, because
    // shifting a 32-bit int by 40 is undefined.
    settings.analytics.maxFileBytes = int64_t(1) << 40;
    settings.Apply();
    auto& engine = engine::Engine::Instance();
    engine.Reset();
    engine::HeadlessBackend backend;
    auto* sink = engine::Node::Create("Analytics")->AddComponent<AnalyticsFileSink>();
    sink->Install();
    backend.RunFrames(1);
    DwpoUmengAna::Init("abcdefghij01234567", "steam", "1.0.0");
    DwpoUmengAna::SetUser("42", "侦探");
    // Built once ahead of the loop, so the timing covers tracking the event and not preparing its
    // values.
    const DwpoUmengAna::Values values = DwpoUmengAna::DurationValues(4001, 3725);
    int n = 0;
    for (auto _ : state) {
        DwpoUmengAna::TrackEvent(DwpoUmengAna::EVENT_CHAPTER_DURATION, values);
        // The flush is inside the timed loop, so its cost is spread over the events. With 130
        // iterations it runs after events 60 and 120, and the last 10 wait for the flush below.
        if (++n % 60 == 0)
            sink->Flush();
    }
    // Writes the remainder of fewer than 60 events, outside the measured time and while the
    // directory still exists.
    sink->Flush();
    state.SetItemsProcessed(state.iterations());
    // Sdk is static, so without this reset it would outlive the benchmark and carry over into the
    // next one in the process.
    DwpoUmengAna::Sdk.reset();
    engine.Reset();
    engine::Paths::Reset();
    fs::remove_all(dir);
}
BENCHMARK(BM_TrackEventWithFileSink);

void BM_ShowAdToFirstFrame(benchmark::State& state)
{
    engine::Log::SetStderrEnabled(false);
    std::string assets = std::string(DS_BUILD_DIR) + "/assets";
    // Checked before the scratch directory and the path overrides are made, so returning here
    // leaves neither behind.
    if (!fs::exists(assets + "/RewardTrailer.mp4")) {
        state.SkipWithError("no RewardTrailer.mp4 in the build's assets (build the content target)");
        return;
    }
    const std::string data = ScratchDir("ads");
    engine::Paths::SetPersistentDataPath(data);
    engine::Paths::SetStreamingAssetsPath(assets);
    GlobalPath::InitPersistentDataPath();
    AppSettings settings;
    settings.ads.trailer = "RewardTrailer.mp4";
    settings.Apply();

    auto& engine = engine::Engine::Instance();
    engine.Reset();
    engine::HeadlessBackend backend(engine::HeadlessBackend::eClock::Real);
    engine::UISystem::Instance().Install();
    engine::UISystem::Instance().SetScreenSize(1920, 1080);
    engine::Node* root = engine::Node::Create("MsgCenter");
    root->AddComponent<MsgCenter>();
    root->AddComponent<LogicBaseThread>();
    Bridge::ResetState();
    Bridge::mBridge = std::make_unique<BridgePC>();
    engine::Node::Create("Bridge", root)->AddComponent<BridgeDwpo>();
    engine::Node::Create("GroMoreAdUtils", root)->AddComponent<GroMoreAdUtils>();
    engine::Node* canvas = engine::Node::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    UIRewardTrailer* panel = UIRewardTrailer::Create(canvas);
    // One provider fills both static slots, and both are cleared at the end. The local pointer
    // still keeps the object alive until the function returns.
    auto provider = std::make_shared<TrailerRewardAd>(panel);
    GroMoreAdUtils::Sdk = provider;
    BridgePC::AdProvider = provider;
    // Two frames pass before the first measurement, so that the work of these frames is not
    // counted in it.
    backend.RunFrames(2);

    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        BridgeDwpo::ShowAD(nullptr, "100000001", eBridgeFlag::FLAG_AD_RELIVE, "");
        // The wait depends on the count being zero when an iteration starts. A count left over
        // from the previous clip would meet the condition without a new picture.
        backend.RunUntil([&] { return panel->mPlayer->FramesShown() > 0; }, 10);
        auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // With UseManualTime this value is what the iteration reports, so 0.25 s appears as 250 ms
        // and the closing below is left out.
        state.SetIterationTime(took);
        state.PauseTiming();
        // Closes the clip and runs three frames, so that the next ShowAD starts from a closed
        // panel.
        panel->OnCloseClick();
        backend.RunFrames(3);
        state.ResumeTiming();
    }
    GroMoreAdUtils::Sdk.reset();
    BridgePC::AdProvider.reset();
    Bridge::ResetState();
    engine.Reset();
    engine::Paths::Reset();
    fs::remove_all(data);
}
// The count is fixed at ten, as each iteration plays a real clip on the real clock; the reported
// time is the mean of the ten.
BENCHMARK(BM_ShowAdToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
