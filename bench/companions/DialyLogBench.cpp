// The diary's log: rebuilding the log of a 2,000-node chapter with 50
// choices (the worker's time, and the main thread's part before and after
// it), and the frame cost of scrolling a log of 2,000 rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench/common/HeadlessScene.h"
#include "companions/dialy/DialyLogBuilder.h"
#include "companions/dialy/LogicDialy.h"
#include "companions/dialy/UIDialy.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/json/Json.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/VirtualList.h"
#include "framework/MsgCenter.h"
#include "framework/Prefabs.h"
#include "story/JGameDataMaps.h"

using namespace engine;

namespace {

constexpr int kNodes = 2000;
constexpr int kChoices = 50;
constexpr int kRepliesPerChoice = 3;
const char* kText = "雨夜的钟声响了三下，书房的门却从里面锁上了。管家说他整晚都在厨房，可是他的鞋底沾着花园里的泥。";

// A chapter of 2,000 nodes: narration and dialogue, with a choice every 40
// nodes; every fifth choice leads into a branch of two 20-node chapters.
struct Story {
    JGameDataMaps maps;
    JUserReadData data;
    std::map<int, std::string> files;
    JChapterinfo chapter;

    Story()
    {
        std::vector<JConInfo> nodes;
        for (int i = 0; i < kNodes; ++i) {
            JConInfo c;
            c.conid = 100000 + i;
            c.chapterid = 1;
            c.index = i;
            c.type = i % 3 == 0 ? 0 : 1;
            c.roleid = c.type ? 2 + i % 4 : 0;
            c.roledata.say.roleid = c.roleid;
            c.roledata.say.name = c.type ? "沈青禾" : "";
            c.cont = kText;
            if (i % (kNodes / kChoices) == kNodes / kChoices / 2) {
                c.optype = 1;
                c.optionlist.resize(2);
                const int choice = static_cast<int>(data.checkoption.size());
                JUserReadDataOption r;
                r.conid = c.conid;
                r.branchid = choice % 5 == 0 ? 10 + choice : 0;
                for (int k = 0; k < kRepliesPerChoice; ++k) {
                    JConInfo reply;
                    reply.conid = 900000 + choice * 10 + k;
                    reply.type = 201;
                    reply.roledata.say.roleid = 2;
                    reply.roledata.say.name = "沈青禾";
                    reply.cont = "好，我们走。";
                    maps.replies.push_back(reply);
                    r.reply_conids.push_back(reply.conid);
                }
                if (r.branchid)
                    AddBranch(r.branchid);
                data.checkoption.push_back(r);
            }
            nodes.push_back(std::move(c));
        }
        chapter.chapterid = 1;
        chapter.confile = "chapters/1.json";
        files[1] = json::Write(nodes);
        maps.chapter.push_back(chapter);
        // Replies the game data holds for other choices too.
        for (int i = 0; i < 3000; ++i) {
            JConInfo other;
            other.conid = 700000 + i;
            other.cont = kText;
            maps.replies.push_back(other);
        }
    }
    void AddBranch(int branchid)
    {
        int first = branchid * 100, second = branchid * 100 + 1;
        for (int id : { first, second }) {
            JChapterinfo c;
            c.chapterid = id;
            c.branchid = branchid;
            c.prechapterid = id == first ? 1 : first;
            c.confile = "chapters/" + std::to_string(id) + ".json";
            std::vector<JConInfo> nodes;
            for (int i = 0; i < 20; ++i) {
                JConInfo n;
                n.conid = id * 100 + i;
                n.cont = kText;
                nodes.push_back(n);
            }
            files[id] = json::Write(nodes);
            maps.chapter.push_back(c);
        }
        JChapterinfo b;
        b.chapterid = first;
        b.branchid = branchid;
        b.lastchapterid = second;
        maps.branch.push_back(b);
    }
    DialyLogBuilder::ContentLoader Loader() const
    {
        return [this](const JChapterinfo& c) -> std::optional<std::string> {
            auto it = files.find(c.chapterid);
            return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
    }
};

const Story& TheStory()
{
    static Story story;
    return story;
}

// The main thread's part before the worker: the copy of what it reads.
void BM_LogSnapshotMainThread(benchmark::State& state)
{
    const Story& story = TheStory();
    for (auto _ : state)
        benchmark::DoNotOptimize(DialyLogSources::Snapshot(story.maps, story.data));
}
BENCHMARK(BM_LogSnapshotMainThread)->Unit(benchmark::kMicrosecond);

// The worker: the whole log from the chapter's last node, files parsed on the worker.
void BM_LogRebuildWorker(benchmark::State& state)
{
    const Story& story = TheStory();
    size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DialyLogBuilder builder(story.data, DialyLogSources::Snapshot(story.maps, story.data), story.Loader());
        builder.mCurrChapterInfo = story.chapter;
        builder.mConID = 100000 + kNodes - 1;
        state.ResumeTiming();
        builder.InitLogListThread();
        nodes = builder.mConList.size();
    }
    state.counters["log_nodes"] = double(nodes);
}
BENCHMARK(BM_LogRebuildWorker)->Unit(benchmark::kMillisecond);

// The diary panel on a headless screen with a rebuilt log of `rows` lines.
struct LogScreen {
    benchcommon::HeadlessScene scene;
    UIDialy* panel = nullptr;
    LogicDialy* logic = nullptr;

    explicit LogScreen(int rows)
    {
        Node* root = scene.root;
        Node* canvas = scene.canvas;
        UIDialy::RegisterDefaultPrefab();
        panel = Prefabs::Instantiate(UIDialy::PREFAB, canvas)->GetComponent<UIDialy>();
        logic = Node::Create("LogicDialy", root)->AddComponent<LogicDialy>();
        panel->mLogic = logic;
        logic->mUI = panel;
        Step();
        panel->Display();
        panel->OnTabLog(true);
        panel->OnTabDialy(false);
        const Story& story = TheStory();
        DialyLogBuilder builder(story.data, DialyLogSources::Snapshot(story.maps, story.data), story.Loader());
        builder.mCurrChapterInfo = story.chapter;
        builder.mConID = 100000 + kNodes - 1;
        builder.InitLogListThread();
        logic->mConList = builder.mConList;
        logic->mConList.resize(std::min<size_t>(logic->mConList.size(), size_t(rows)));
        for (int i = 0; i < 30; ++i)
            Step();
    }
    ~LogScreen() { Engine::Instance().Reset(); }
    void Step() { Engine::Instance().Step(1.0 / 60); }
};

// The main thread's part after the worker: the list measures every row and
// shows the last ones.
void BM_LogShowMainThread(benchmark::State& state)
{
    LogScreen screen(int(state.range(0)));
    for (auto _ : state) {
        screen.panel->UpdateLogView(screen.logic->GetLogCount() - 1);
        screen.Step();
    }
    state.counters["rows"] = screen.logic->GetLogCount();
}
BENCHMARK(BM_LogShowMainThread)->Arg(2000)->Unit(benchmark::kMillisecond);

// One frame of a log being scrolled: 40 units a frame through 2,000 rows,
// drawn by the software renderer.
void BM_LogScrollFrame(benchmark::State& state)
{
    LogScreen screen(int(state.range(0)));
    screen.panel->UpdateLogView(0);
    SoftwareRenderTarget target;
    screen.Step();
    auto* content = screen.panel->mContentLog;
    const float end = screen.panel->mLogList->ContentLength() - 760;
    float offset = 0;
    for (auto _ : state) {
        offset += 40;
        if (offset > end)
            offset = 0;
        content->Rect().anchoredPosition.y = offset;
        Node::MarkSceneDirty();
        screen.Step();
    }
    state.counters["rows"] = screen.logic->GetLogCount();
    state.counters["items_made"] = screen.panel->mLogList->CreatedItemCount();
}
BENCHMARK(BM_LogScrollFrame)->Arg(2000)->Iterations(600)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
