// Main-thread costs of keeping the reader's place:
//  - one synchronisation: asking the reading controller's provider for the
//    place, building and encrypting the save record and handing the request
//    to the pipeline, up to the started transfer (the answer is not waited
//    for: its time is the network's, not the frame's);
//  - opening the slot list with 20 slots: the list answer laid out into the
//    list view and the first frame drawn by the software renderer at
//    1920×1080 (previews half on black or white insets, half on pictures
//    answered at once from memory, as from the cache).
#include <benchmark/benchmark.h>

#include "bench/common/HeadlessScene.h"
#include "companions/store/AsyncProgressHelper.h"
#include "companions/store/LogicStoreNew.h"
#include "companions/store/UIStoreNew.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/media/Texture.h"
#include "engine/net/HttpClient.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/VirtualList.h"
#include "framework/MsgCenter.h"
#include "framework/Prefabs.h"
#include "framework/ResMsgRecords.h"
#include "framework/StoryMsgRecords.h"
#include "net/HttpReq.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/payload/AesEncryptUtil.h"

using namespace engine;

namespace {

// Nothing listens here: each transfer is refused at once on loopback.
constexpr const char* kClosedPort = "http://127.0.0.1:1";

void Quiet()
{
    Log::SetStderrLevel(eLogLevel::Exception);
}

void BM_SyncOnce(benchmark::State& state)
{
    Quiet();
    HeadlessBackend backend;
    auto& engine = Engine::Instance();
    engine.Reset();
    engine.SetBackend(&backend);
    NetEnvironment::Reset();
    NetEnvironment::Instance().AppKey = "0123456789abcdef0123456789abcdef";
    AesEncryptUtil::SetPayloadKey("PayloadKey123456");
    SYSTEM_DEFINE::ServerUrlInfo = JServerUrl { kClosedPort, kClosedPort, { kClosedPort } };
    Node* root = Node::Create("MsgCenter");
    root->AddComponent<MsgCenter>();
    auto* http = Node::Create("HttpReq", root)->AddComponent<HttpReq>();
    auto* sync = Node::Create("Async", root)->AddComponent<AsyncProgressHelper>();
    engine.Step(1.0 / 60);
    AsyncBean bean { 12, 3, 1, 1200, 1200 };
    sync->StartAsync([&bean]() -> std::optional<AsyncBean> { return bean; });
    for (auto _ : state) {
        ++bean.conid; // a new node each time, so each sends
        sync->StartToAsync(false);
        state.PauseTiming();
        while (http->Running() > 0 || HttpClient::Instance().InFlight() > 0)
            engine.Step(1.0 / 60);
        state.ResumeTiming();
    }
    engine.Reset();
    SYSTEM_DEFINE::ServerUrlInfo.reset();
    NetEnvironment::Reset();
}
BENCHMARK(BM_SyncOnce)->Unit(benchmark::kMicrosecond);

// Answers background loads at once with a small picture.
class MemoryPictures : public ResBase {
public:
    std::shared_ptr<Texture> picture = Texture::Create(480, 270, Color { 0.5f, 0.35f, 0.2f, 1 });
    void Start() override
    {
        MsgIds = { ChannelRes::GetSingleFiles };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        if (auto* load = msg.TryAs<MsgResSingleFileInfo>(); load && load->SingleResCallBack)
            load->SingleResCallBack({ load->ReqInfo.first, ResObject(picture) });
    }
};

std::vector<JStoreinfo> TwentySlots()
{
    std::vector<JStoreinfo> slots;
    const char* backgrounds[] = { "black", "white", "bg/study.png", "bg/clock_room.png" };
    for (int i = 1; i <= 20; ++i) {
        JStoreinfo s;
        s.index = i;
        s.storeid = 100 + i;
        s.title = "第" + std::to_string(i) + "个存档";
        s.fatime = "2026-12-24 21:" + std::to_string(10 + i);
        s.coninfo.conid = 1000 + i;
        s.coninfo.cont = "{big}钟声{/big}响了三下，书房的门却从里面锁上了。";
        s.coninfo.bginfo.bgfile = backgrounds[i % 4];
        slots.push_back(std::move(s));
    }
    return slots;
}

void BM_OpenSlotList20(benchmark::State& state)
{
    Quiet();
    benchcommon::HeadlessScene scene;
    auto& engine = Engine::Instance();
    Node* root = scene.root;
    Node* canvas = scene.canvas;
    Node::Create("Pictures", root)->AddComponent<MemoryPictures>();
    UIStoreNew::RegisterDefaultPrefab();
    auto* panel = Prefabs::Instantiate(UIStoreNew::PREFAB, canvas)->GetComponent<UIStoreNew>();
    auto* logic = Node::Create("LogicStoreNew", root)->AddComponent<LogicStoreNew>();
    logic->mUI = panel;
    panel->mLogic = logic;
    SoftwareRenderTarget target;
    engine.Step(1.0 / 60);
    const auto slots = TwentySlots();
    int drawn = 0;
    for (auto _ : state) {
        // Opening: the panel shows, asks for the list (nobody answers here)…
        auto open = std::make_shared<MsgUIStore>();
        open->Type = static_cast<int>(eStoreType::TYPE_READ_STORE);
        logic->SendMsg(open);
        // …and the answer is laid out and drawn in the next frame.
        logic->OnStoreList(slots);
        engine.Step(1.0 / 60);
        state.PauseTiming();
        drawn += panel->mList ? panel->mList->VisibleRange().second - panel->mList->VisibleRange().first + 1 : 0;
        panel->HideNow();
        logic->Hide();
        panel->RefreshList();
        engine.Step(1.0 / 60);
        state.ResumeTiming();
    }
    state.counters["items_in_view"] = benchmark::Counter(double(drawn) / double(state.iterations()));
    engine.Reset();
}
BENCHMARK(BM_OpenSlotList20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
