// Two costs a reader feels on the front end, on the headless backend with
// software drawing at 1920×1080:
//   - writing the share picture: a 1920×1080 picture with photo-like detail
//     (so the PNG encoder has real work) written the way the share panel
//     writes it (a ".part" file renamed into place); reported: the mean,
//     median and max wall time per write and the file's size.
//   - the first frame of the settings panel: a panel made from its template,
//     opened from reading (every button, the tall frame) and drawn once by the
//     software rasteriser on a fresh drawing target; reported: the mean,
//     median and max of the thread's CPU time, and the means of making the
//     panel and of showing + drawing it.
//
//   FRONTEND_BENCH_SCREENSHOT=/tmp/front   saves /tmp/front_setting.png
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/HeadlessScene.h"
#include "engine/media/Texture.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "frontend/setting/UISetting.h"
#include "platform/share/UIShare.h"

using namespace engine;
using benchcommon::Mean;
using benchcommon::Percentile;
using benchcommon::ThreadSeconds;
using Desk = benchcommon::HeadlessScene;
namespace fs = std::filesystem;

namespace {

// Smooth gradients with a little grain, like a rendered story scene: neither
// a flat fill (which compresses to nothing) nor pure noise.
std::shared_ptr<Texture> ScenePicture(int width, int height)
{
    auto texture = Texture::Create(width, height);
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int grain = int(seed >> 28) - 8;
            auto channel = [&](int base) { return uint8_t(std::clamp(base + grain, 0, 255)); };
            texture->SetPixel(x, y,
                { channel(40 + 150 * x / width), channel(60 + 120 * y / height), channel(90 + 80 * (x + y) / (width + height)),
                    255 });
        }
    return texture;
}

void BM_SharePictureWrite(benchmark::State& state)
{
    auto picture = ScenePicture(1920, 1080);
    const fs::path dir = fs::temp_directory_path() / ("ds-bench-share-" + std::to_string(::getpid()));
    const std::string path = (dir / "share" / "side.png").string();
    std::vector<double> times;
    for (auto _ : state) {
        std::error_code error;
        fs::remove(path, error);
        auto start = std::chrono::steady_clock::now();
        auto saved = UIShare::WritePicture(*picture, path);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!saved) {
            state.SkipWithError(saved.Error().c_str());
            break;
        }
    }
    std::error_code error;
    state.counters["bytes"] = double(fs::file_size(path, error));
    state.counters["mean_ms"] = Mean(times) * 1e3;
    state.counters["median_ms"] = Percentile(times, 0.5) * 1e3;
    state.counters["max_ms"] = Percentile(times, 1.0) * 1e3;
    fs::remove_all(dir, error);
}
BENCHMARK(BM_SharePictureWrite)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_SettingsFirstFrame(benchmark::State& state)
{
    Desk desk;
    UISetting::RegisterDefaultPrefab();
    std::vector<double> make, frame;
    std::unique_ptr<SoftwareRenderTarget> target;
    Node* panelNode = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        if (panelNode) {
            Node::Destroy(panelNode);
            desk.Step();
        }
        target = std::make_unique<SoftwareRenderTarget>();
        state.ResumeTiming();
        double start = ThreadSeconds();
        panelNode = Prefabs::Instantiate(UISetting::PREFAB, desk.canvas);
        auto* panel = panelNode->GetComponent<UISetting>();
        double made = ThreadSeconds();
        MsgSetting open;
        open.IntoType = UISetting::INTO_READ;
        panel->AnalysisMsg(open);
        desk.Step();
        double end = ThreadSeconds();
        make.push_back(made - start);
        frame.push_back(end - made);
    }
    if (target)
        if (const char* path = std::getenv("FRONTEND_BENCH_SCREENSHOT"))
            (void)target->SavePNG(std::string(path) + "_setting.png");
    benchcommon::ReportTwoParts(state, make, frame, "make_us", "show_frame_us");
}
BENCHMARK(BM_SettingsFirstFrame)->Iterations(40)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
