// Load-to-callback latency of background textures read by the local loader
// from the data directory (after the failed packaged attempt), 50 at once as a
// chapter cache would ask for them, and one at a time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/media/Texture.h"
#include "engine/platform/Paths.h"
#include "framework/MsgCenter.h"
#include "framework/ResMsgRecords.h"
#include "resources/ResLocalFilesHelperNew.h"
#include "startup/GlobalPath.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kBackgrounds = 50;

// Owns the temporary folder and the backend that the engine is pointed at. Members outlive the
// destructor's body, so the engine is reset there while `backend` still exists.
struct Scene {
    std::filesystem::path root;
    engine::HeadlessBackend backend;

    Scene()
    {
        root = std::filesystem::temp_directory_path() / "ds-bench-textures";
        // Leftovers of a run that ended without its destructor would otherwise mix with the new
        // files.
        std::filesystem::remove_all(root);
        engine::Paths::SetPersistentDataPath((root / "data").string());
        engine::Paths::SetStreamingAssetsPath((root / "assets").string());
        GlobalPath::InitPersistentDataPath();
        std::filesystem::path dir = root / "data/CS/FilesCache/bg";
        std::filesystem::create_directories(dir);
        // 1920×1080 with structure, so the PNG is of a real background's size class.
        auto t = engine::Texture::Create(1920, 1080);
        // Red and green rise from 0 to 254 across the picture; blue is the low byte of x ^ y, so x
        // = 300, y = 5 gives 297 & 255 = 41.
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                t->SetPixel(x, y, { uint8_t(x * 255 / 1920), uint8_t(y * 255 / 1080), uint8_t((x ^ y) & 0xff), 255 });
        auto png = t->EncodePNG().Value();
        // Encoded once and written under fifty names. Each temporary stream closes at the end of
        // its statement, so the files are complete before a load is sent.
        for (int i = 0; i < kBackgrounds; ++i)
            std::ofstream(dir / ("bg" + std::to_string(i) + ".png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
        auto& engine = engine::Engine::Instance();
        engine.Reset();
        engine.SetBackend(&backend);
        engine::Node::Create("MsgCenter")->AddComponent<MsgCenter>();
        engine::Node::Create("Loader")->AddComponent<ResLocalFilesHelperNew>();
        // Whatever the two components do in their first ten frames stays out of the measured
        // latency.
        backend.RunFrames(10);
        engine::Log::SetStderrEnabled(false); // one error line per packaged miss
    }
    ~Scene()
    {
        engine::Engine::Instance().Reset();
        std::filesystem::remove_all(root);
        engine::Log::SetStderrEnabled(true);
    }

    // Sends `count` loads and runs frames until every callback came; returns
    // the mean latency in ms and counts the frames.
    double LoadAll(int count, int& frames)
    {
        std::vector<double> latency(count, -1);
        int done = 0;
        // One start for the whole batch: a load's latency includes the time spent sending and
        // serving those ahead of it.
        auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            auto msg = std::make_shared<MsgResSingleFileInfo>();
            msg->FileType = eFileType::Texture;
            // The key stays distinct while the file wraps around: i = 57 asks for bg/bg7.png under
            // the key bg57.
            msg->ReqInfo = { "bg" + std::to_string(i), "bg/bg" + std::to_string(i % kBackgrounds) + ".png" };
            // Captures locals by reference and counts without a lock, so callbacks must arrive on
            // this thread and before LoadAll returns.
            msg->SingleResCallBack = [&, i](ResKeyObject r) {
                latency[i] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                benchmark::DoNotOptimize(r.second.Texture());
                ++done;
            };
            MsgCenter::Instance->SendMsg(std::static_pointer_cast<MsgBase>(msg));
        }
        frames = 0;
        while (done < count) {
            backend.RunFrames(1);
            ++frames;
            // Leaves the loader time between frames; this pause is part of the latency.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        double sum = 0;
        for (double l : latency)
            sum += l;
        return sum / count;
    }
};

void BM_TextureLoadToCallback(benchmark::State& state)
{
    // Built outside the timed loop, so writing the pictures is not measured.
    Scene scene;
    int count = static_cast<int>(state.range(0));
    double meanLatency = 0, frames = 0;
    for (auto _ : state) {
        int f = 0;
        meanLatency += scene.LoadAll(count, f);
        frames += f;
    }
    state.counters["mean_latency_ms"] = meanLatency / state.iterations();
    state.counters["frames_until_last"] = frames / state.iterations();
    state.SetItemsProcessed(state.iterations() * count);
}
// Wall time decides the iteration count, because the sleeps in LoadAll use hardly any processor
// time.
BENCHMARK(BM_TextureLoadToCallback)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_MAIN();
