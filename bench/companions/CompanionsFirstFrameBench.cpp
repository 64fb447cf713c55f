// CPU time of the first frame of two companion screens, on the headless
// backend with software drawing at 1920×1080: the clue panel filled with 60
// fragments and the character map filled with 20 characters, from the
// screens' own templates and pictures. Each iteration empties the screen and
// gives it a fresh drawing target (so nothing is cached from before), then
// measures filling it (items made and filled) and the frame after (update,
// layout and draw list, and the software rasteriser). Reported per screen:
// mean, median and max of the thread's CPU time for fill + frame, and the
// means of the two parts.
//
//   COMPANIONS_BENCH_SCREENSHOT=/tmp/desk   saves /tmp/desk_debris.png, /tmp/desk_map.png
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/HeadlessScene.h"
#include "companions/debris/UIDebris.h"
#include "companions/map/UIMap.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "framework/Prefabs.h"
#include "framework/UIStateHelper.h"

using namespace engine;
using benchcommon::ThreadSeconds;
using Desk = benchcommon::HeadlessScene;

namespace {

constexpr const char* kClueTexts[] = { "钟楼的钟那一夜敲了十三下，最后一声又闷又短，不像锤子敲的。", "门闩的铜舌上有一道极细的新勒痕，像是被细线来回拉过。",
    "沈伯钧的怀表表壳碎了，指针停在十一点十分。", "顾明远的西装口袋里露出半卷透明的钓鱼线。", "阿烛说，师父那晚揣着地契，说要去钟楼“见一个人”。",
    "守钟人身上一股酒气，说自己十点就睡死了。" };
constexpr const char* kNames[] = { "沈青禾", "守钟人", "阿烛", "顾明远", "", "魏长庚" };

std::vector<JClueInfo> Clues(int count)
{
    std::vector<JClueInfo> clues;
    for (int i = 0; i < count; ++i) {
        JClueInfo clue;
        clue.clueid = i + 1;
        clue.roleid = i % 6;
        clue.isread = i % 3 == 0;
        clue.rolename = kNames[i % 6];
        clue.cont = kClueTexts[i % 6];
        clues.push_back(clue);
    }
    return clues;
}

std::vector<JRoleInfo> Roles(int count)
{
    std::vector<JRoleInfo> roles;
    for (int i = 0; i < count; ++i) {
        JRoleInfo role;
        role.roleid = i + 1;
        role.rolename = std::string(kNames[i % 6][0] ? kNames[i % 6] : "陆沉") + std::to_string(i + 1);
        role.unlock = i % 4 != 3;
        role.age = 20 + i;
        role.intro = kClueTexts[i % 6];
        JSkuInfo sku;
        sku.skuname = "好感";
        role.skulist.push_back(sku);
        roles.push_back(role);
    }
    return roles;
}

void SaveShot(SoftwareRenderTarget& target, const char* suffix)
{
    if (const char* path = std::getenv("COMPANIONS_BENCH_SCREENSHOT"))
        (void)target.SavePNG(std::string(path) + suffix);
}

void BM_CluePanelFirstFrame(benchmark::State& state)
{
    Desk desk;
    UIDebris::RegisterDefaultPrefab();
    auto* panel = Prefabs::Instantiate(UIDebris::PREFAB, desk.canvas)->GetComponent<UIDebris>();
    desk.Step();
    panel->DOShowDebris(true);
    for (int i = 0; i < 30; ++i)
        desk.Step();
    const auto clues = Clues(int(state.range(0)));
    std::vector<double> fill, frame;
    std::unique_ptr<SoftwareRenderTarget> target;
    for (auto _ : state) {
        state.PauseTiming();
        panel->ShowClueList(std::vector<JClueInfo> {});
        desk.Step();
        desk.Step();
        target = std::make_unique<SoftwareRenderTarget>();
        state.ResumeTiming();
        double start = ThreadSeconds();
        panel->ShowClueList(clues);
        double filled = ThreadSeconds();
        desk.Step();
        double end = ThreadSeconds();
        fill.push_back(filled - start);
        frame.push_back(end - filled);
    }
    if (target)
        SaveShot(*target, "_debris.png");
    benchcommon::ReportTwoParts(state, fill, frame, "fill_us", "frame_us");
    state.counters["items"] = double(panel->Items().size());
}
BENCHMARK(BM_CluePanelFirstFrame)->Arg(60)->Iterations(60)->Unit(benchmark::kMicrosecond);

void BM_CharacterMapFirstFrame(benchmark::State& state)
{
    Desk desk;
    UIMap::RegisterDefaultPrefab();
    auto* panel = Prefabs::Instantiate(UIMap::PREFAB, desk.canvas)->GetComponent<UIMap>();
    desk.Step();
    panel->Display();
    for (int i = 0; i < 30; ++i)
        desk.Step();
    const auto roles = Roles(int(state.range(0)));
    std::vector<double> fill, frame;
    std::unique_ptr<SoftwareRenderTarget> target;
    for (auto _ : state) {
        state.PauseTiming();
        panel->Hide();
        panel->Display();
        panel->ShowState(eDataState::TYPE_HIDE);
        for (int i = 0; i < 30; ++i)
            desk.Step();
        target = std::make_unique<SoftwareRenderTarget>();
        state.ResumeTiming();
        double start = ThreadSeconds();
        for (size_t i = 0; i < roles.size(); ++i)
            panel->AddRole(roles[i], i == 0);
        double filled = ThreadSeconds();
        desk.Step();
        double end = ThreadSeconds();
        fill.push_back(filled - start);
        frame.push_back(end - filled);
    }
    if (target)
        SaveShot(*target, "_map.png");
    benchcommon::ReportTwoParts(state, fill, frame, "fill_us", "frame_us");
    state.counters["items"] = double(panel->Items().size());
}
BENCHMARK(BM_CharacterMapFirstFrame)->Arg(20)->Iterations(60)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
