// Rewards and analytics end to end: a small story compiled with the story
// compiler, the real storyserver on loopback, and the client's reward path
// on the headless backend — BridgeDwpo.ShowAD, GroMoreAdUtils, the desktop's
// trailer panel playing a real clip on the simulated clock, the confirmation
// 60111 — with the analytics file and its batches to the server.
//
// The questioning hint runs on its real logic (LogicAsk). The revive, the
// reasoning hint, the extra slot and the diary's chapter gate have no screen
// here yet: a stand-in listener does what the screen's logic does with the
// status it hears (the confirmation it sends, the request it repeats).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/media/VideoPlayer.h"
#include "framework/FormatTimeText.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Button.h"
#include "engine/platform/Preferences.h"
#include "framework/LogicBaseThread.h"
#include "framework/LogicBridgeBase.h"
#include "framework/Prefabs.h"
#include "frontend/menu/LogicMainMenu.h"
#include "frontend/menu/UIMainPanel.h"
#include "net/HttpReq.h"
#include "net/MsgHttpBack.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/commands/NetCommands.h"
#include "platform/AnalyticsFileSink.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgePC.h"
#include "platform/DwpoUmengAna.h"
#include "platform/GroMoreAdUtils.h"
#include "platform/UIRewardTrailer.h"
#include "reading/LogicAsk.h"
#include "reading/LogicRead.h"
#include "reading/UIRead.h"
#include "resources/ResLocalFilesHelperNew.h"
#include "story/JGameDataMaps.h"
#include "framework/StoryMsgRecords.h"
#include "server/AnalyticsStore.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "startup/entry/InitPCPlatform.h"
#include "tests/engine/media/TinyVideo.h"
#include "tests/framework/PanelTest.h"
#include "tests/e2e/E2EClient.h"
#include "tests/server/ServerProcess.h"
#include "tests/startup/update/UpdateFixture.h"
#include "tools/storyc/PackageWriter.h"
#include "tools/storyc/ScriptParser.h"
#include "tools/storyc/StoryCompiler.h"

using engine::Node;
using testkit::Catcher;

namespace {

// The same pair is registered with the server and then used for the login in Open, so changing one
// place is enough. The password has characters outside ASCII, which the login has to carry
// unharmed.
constexpr const char* kAccount = "reader";
constexpr const char* kPassword = "雾港secret";
// Values compared with PADInfo::status. A clip closed early is heard as START then FAIL, a watched
// one as START then WARD.
constexpr int START = 1, FAIL = 2, WARD = 4;

// What a screen's logic does with the advertisement status of its own flag:
// hides its loading indicator, and on the reward runs its confirmation.
class RewardScreen : public LogicBridgeBase {
public:
    // Zero until Screen() sets it, and the filter that tells this screen's clips from those of
    // other listeners.
    int mFlag = 0;
    std::function<void()> mOnReward;
    std::vector<int> mStatuses;
    void ShowADStatus(const PADInfo& info) override
    {
        // A status carrying another flag must leave no trace here: the diary test checks that the
        // refused screen recorded nothing while the diary's clip ran.
        if (info.flag != mFlag)
            return;
        // Recorded before the early return, so START counts too. The tests wait on the length of
        // this list, two entries for each clip that ran.
        mStatuses.push_back(info.status);
        if (info.status == START)
            return;
        HideLoading();
        // The callback may be empty, as in the diary test, where the status alone is the reward
        // and nothing is confirmed to the server.
        if (info.status == WARD && mOnReward)
            mOnReward();
    }
};

// Fixture whose Open must come first in a test: it fills the pointers below and leaves a logged-in
// client with an empty message catcher. The helpers then drive the clip, the requests and the
// reading screen by running frames until a condition holds.
class RewardsE2ETest : public paneltest::PanelTest {
public:
    void TearDown() override
    {
        // The base goes first, then the static hooks and settings, which outlive the fixture
        // object and would otherwise carry over into the next test in the same process.
        PanelTest::TearDown();
        GroMoreAdUtils::Sdk.reset();
        BridgePC::AdProvider.reset();
        DwpoUmengAna::Sdk.reset();
        LogicMainMenu::AnalyticsSetUser = nullptr;
        Bridge::ResetState();
        AppSettings {}.Apply();
        e2e::ResetClient();
    }

    // Compiles the story, starts the server, builds the reward path and logs in.
    void Open(const std::string& storyFile)
    {
        const std::string assets = work.File("assets");
        const std::string story = work.File("story-server");
        // The story is compiled with the payload key of this server process, so the assets the
        // client reads and the server that serves them share one key.
        ASSERT_NO_FATAL_FAILURE(e2e::CompileStory(storyFile, server.PayloadKey(), assets, story, compiled));
        // The packaged trailer: 4 s of pictures, watched for 2 s.
        testkit::TinyVideo clip;
        // The clip runs longer than the 2 s that earn the reward, so Watch can close it after 1 s
        // as a failure or after the countdown as a success with the picture still running.
        clip.frames = 40;
        clip.soundSeconds = 4;
        std::string error;
        ASSERT_TRUE(clip.Write(assets + "/RewardTrailer.mp4", &error)) << error;

        ASSERT_TRUE(server.AddUser(kAccount, kPassword));
        ASSERT_TRUE(server.Start(story));

        AppSettings app;
        // The placements differ from one another so that the "#ad_code" of an analytics line shows
        // which one was played, for example 100000002 for the questioning hint.
        app.ads.dead = "100000001";
        app.ads.ask = "100000002";
        app.ads.ana = "100000003";
        app.ads.store = "100000004";
        app.ads.chapter = "100000005";
        app.ads.trailerSeconds = 2;
        ASSERT_NO_FATAL_FAILURE(e2e::SetUpClient(server, app, work.File("data"), work.File("prefs.json"), assets, "e2e-reader"));
        e2e::PointAt(e2e::Url(server));
        // Puts a default-constructed config in place, since no start-up step loads one here.
        GlobalGameConfig::Instance().mConfigData.config.emplace();

        // Static bridge state is cleared before the new platform bridge is set, so nothing from an
        // earlier test is left in it.
        Bridge::ResetState();
        Bridge::mBridge = std::make_unique<BridgePC>();
        Node* root = centerNode;
        e2e::AddRequests(root);
        Node::Create("Bridge", root)->AddComponent<BridgeDwpo>();
        Node::Create("GroMoreAdUtils", root)->AddComponent<GroMoreAdUtils>();
        sink = Node::Create("Analytics", root)->AddComponent<AnalyticsFileSink>();
        sink->Install();
        // Joins the menu's login to the analytics service. Tests rely on it when they compare the
        // uid of a written line with the logged-in user's.
        LogicMainMenu::AnalyticsSetUser = [](const std::string& uid, const std::string& name) { DwpoUmengAna::SetUser(uid, name); };
        trailer = UIRewardTrailer::Create(canvasNode);
        menu = e2e::AddMainMenu(Root());
        ask = Node::Create("LogicAsk")->AddComponent<LogicAsk>();
        // The catcher stands in for the screens on these four channels. A message on another
        // channel is not in its list, so a test that needs one has to add the channel here.
        screens = Node::Create("Screens")->AddComponent<Catcher<UIBase>>(
            std::vector<uint16_t> { ChannelUI::UIShowToast, ChannelUI::UIShowDialogSure, ChannelUI::UIShowMenuControl,
                ChannelUI::ReqRevive });
        // Gives the components created above two frames before the login sends its first request.
        RunFrames(2);
        // The start-up's steps: the analytics service and the trailer behind the advertisements.
        DwpoUmengAna::Init("abcdefghij01234567", "steam", "1.0.0");
        InitPCPlatform::StartAdProvider();

        NetCommands::AccountLogin(kAccount, kPassword).Send(menu);
        // The menu control message marks the end of the login, so user data such as UserInfo is
        // read only after this wait.
        ASSERT_TRUE(Until([&] { return !screens->All<MsgBase>(ChannelUI::UIShowMenuControl).empty(); }));
        mFirstDialogs = screens->All<MsgUIDialog>(ChannelUI::UIShowDialogSure).size();
        mLoginDialog = mFirstDialogs > 0 ? std::static_pointer_cast<MsgUIDialog>(screens->got[0]->shared_from_this()) : nullptr;
        // Leaves the last confirmation dialog of the login in mLoginDialog. The shared pointer
        // keeps it alive after the catcher is emptied below.
        for (auto& m : screens->got)
            if (m->MsgId == ChannelUI::UIShowDialogSure)
                mLoginDialog = std::static_pointer_cast<MsgUIDialog>(m);
        // What the login showed is not what a test looks at.
        screens->got.clear();
    }
    // Taken before the catcher is cleared, because the analytics test still needs to know how many
    // dialogs the login raised and to answer the one it kept.
    size_t mFirstDialogs = 0;
    std::shared_ptr<MsgUIDialog> mLoginDialog;

    template <class Pred>
    bool Until(Pred done, double seconds = 60) { return backend.RunUntil(done, seconds); }
    // Story labels become the numbers the compiler gave them, so tests name nodes and chapters by
    // label. A label the story lacks makes at() throw and the test fail.
    int ConId(const std::string& label) const { return compiled.nodeIds.at(label); }
    int Chapter(const std::string& label) const { return compiled.chapterIds.at(label); }

    // Adds a listener for one flag and runs a frame so that it is on the bus before a clip starts.
    RewardScreen* Screen(int flag)
    {
        auto* s = Node::Create("Screen" + std::to_string(flag))->AddComponent<RewardScreen>();
        s->mFlag = flag;
        RunFrames(1);
        return s;
    }
    // The reader watches the clip that has started: to the end of the
    // countdown, or closes it a second in.
    void Watch(bool toTheEnd)
    {
        // Waits for a shown picture as well as the playing state, so the close below always meets
        // a clip that has really begun.
        ASSERT_TRUE(Until([&] { return trailer->IsPlaying() && trailer->mPlayer->FramesShown() > 0; }));
        if (toTheEnd)
            ASSERT_TRUE(Until([&] { return trailer->Earned(); }));
        else
            ASSERT_TRUE(Until([&] { return trailer->mPlayer->Time() >= 1; }));
        // Both branches press the same button. What differs is whether the countdown was over: at
        // 1 s of the required 2 s the reward is not yet earned, so the press counts as a failure.
        trailer->mBtnClose->Press();
        RunFrames(3);
    }
    // Sends a confirmation for `screen` and waits for the server's answer.
    bool Confirm(RewardScreen* screen, ReqSureShareInfo info)
    {
        // Two flags, because a refusal must also end the wait: done is set by either answer, ok
        // only by success.
        bool done = false, ok = false;
        NetCommands::SureShare(info)
            .OnFail([&](const std::string&) { done = true; })
            .OnSuccess([&](ResponseInfo<EmptyCls>&) { done = ok = true; })
            .Send(screen);
        EXPECT_TRUE(Until([&] { return done; }));
        return ok;
    }
    // T is the payload expected in the answer. The result is empty when the request failed or
    // timed out, and a successful answer may still lack data, so callers check both before reading
    // it.
    template <class T, class Cmd>
    std::optional<ResponseInfo<T>> Ask(Cmd command, MonoBase* sender)
    {
        std::optional<ResponseInfo<T>> answer;
        bool done = false;
        command.OnFail([&](const std::string&) { done = true; })
            .OnSuccess([&](ResponseInfo<T>& a) {
                // Copied out, since the reference belongs to the request and the caller reads the
                // answer after the callback has returned.
                answer = a;
                done = true;
            })
            .Send(sender);
        EXPECT_TRUE(Until([&] { return done; }));
        return answer;
    }
    // Texts in the order they were caught since the catcher was last cleared. A test that waits
    // for a new toast has to clear it first.
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : screens->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    // Reads the lines back from disk, in file order, keeping events that start with the prefix.
    // The default picks the advertisement events, while "#" picks events of every kind.
    std::vector<AnalyticsFileSink::Line> AnalyticsLines(const std::string& prefix = "#ad") const
    {
        std::vector<AnalyticsFileSink::Line> lines;
        // With the error code, a directory that does not exist yet gives an empty list instead of
        // an exception, which suits a test that expects no lines.
        std::error_code ec;
        for (auto& entry : std::filesystem::directory_iterator(work.File("data") + "/analytics", ec)) {
            if (entry.path().extension() != ".jsonl")
                continue;
            std::ifstream in(entry.path());
            // A line that does not parse is skipped, as are events where the prefix is not at
            // position 0.
            for (std::string text; std::getline(in, text);)
                if (auto parsed = engine::json::Parse<AnalyticsFileSink::Line>(text); parsed && parsed->event.rfind(prefix, 0) == 0)
                    lines.push_back(parsed.Value());
        }
        return lines;
    }

    // The reading controller and screen on the same bus, reporting to the analytics door.
    void AddReading()
    {
        std::ifstream in(work.File("assets") + "/CS/FilesCache/" + storyc::StoryCompiler::kGameDataFile, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto maps = JGameDataMaps::FormJson(text);
        ASSERT_TRUE(maps) << maps.Error();
        // The maps go into the global config before the reading controller is created, so it finds
        // chapters and nodes from its first request on.
        GlobalGameConfig::Instance().mResData = std::move(maps.Value());
        Node::Create("Loader", centerNode)->AddComponent<ResLocalFilesHelperNew>();
        read = Node::Create("LogicRead")->AddComponent<LogicRead>();
        // Routes the controller's events to the analytics service, from where they reach the file
        // that AnalyticsLines reads.
        read->mTrackEvent = [](const std::string& event, const std::map<std::string, std::string>& values) {
            DwpoUmengAna::TrackEvent(event, values);
        };
        UIRead::RegisterDefaultPrefab();
        view = Prefabs::Instantiate(UIRead::PREFAB, Root())->GetComponent<UIRead>();
        view->mLogic = read;
        RunFrames(2);
    }
    // Taps on until the reading screen shows `label`'s node.
    bool ReadUntil(const std::string& label, int maxTaps = 20)
    {
        const int conid = ConId(label);
        // Zero stands for nothing on screen yet. The first wait below ends as soon as any node is
        // shown.
        auto current = [&] { return read->CurrCont() ? read->CurrCont()->conid : 0; };
        if (!backend.RunUntil([&] { return current() != 0; }, 30))
            return false;
        // Runs no tap at all when the wanted node is already showing. The limit keeps a story that
        // never reaches the label from looping forever.
        for (int i = 0; i < maxTaps && current() != conid; ++i) {
            const int before = current();
            backend.RunUntil([&] { return !view->ISRunningText(); }, 10);
            // The tap comes after the text has finished and 0.05 s past the screen's click guard,
            // so it is taken as a tap to go on.
            RunFor(UIRead::CLICK_GUARD_SECONDS + 0.05);
            view->OnNextClick();
            // The result is not checked: if the node stays the same for 30 s, the turn counts as a
            // used tap and the loop tries again.
            backend.RunUntil([&] { return current() != before; }, 30);
        }
        return current() == conid;
    }
    // Both stay null unless the test calls AddReading, so ReadUntil needs that call first.
    LogicRead* read = nullptr;
    UIRead* view = nullptr;

    // Declared before the server on purpose of order: members are destroyed in reverse, so the
    // server object goes before the directory holding its story files.
    testkit::TempDir work;
    servertest::ServerProcess server;
    storyc::CompiledStory compiled;
    AnalyticsFileSink* sink = nullptr;
    UIRewardTrailer* trailer = nullptr;
    LogicMainMenu* menu = nullptr;
    LogicAsk* ask = nullptr;
    Catcher<UIBase>* screens = nullptr;
};

// Only the two ids are filled in, which is what the hint's requests are addressed by; the rest
// keeps its defaults.
JConInfo AskNode(int chapterid, int conid)
{
    JConInfo con;
    con.chapterid = chapterid;
    con.conid = conid;
    return con;
}

} // namespace

TEST_F(RewardsE2ETest, TheQuestioningHintIsPaidOutAfterTheClipAndRefusedOnAnEarlyClose)
{
    Open("rewards.story");
    const JConInfo question = AskNode(Chapter("q1"), ConId("ask"));
    ask->ShowTip(question);
    Watch(false);
    ASSERT_TRUE(Until([&] { return !Toasts().empty(); }));
    EXPECT_EQ(Toasts().back(), "广告播放失败-1,请重试");
    EXPECT_FALSE(BridgeDwpo::ADRunning());
    // No confirmation went out: the server still wants a clip.
    auto still = Ask<JTipInfo>(NetCommands::AskTip(question.chapterid, question.conid, 0), ask);
    // Asking again without a confirmation shows the server's own state, independent of what the
    // client displayed.
    ASSERT_TRUE(still && still->data && still->data->payinfo);
    EXPECT_EQ(still->data->payinfo->showad, 1);

    // Without this the failure toast of the first attempt would end the next wait at once.
    screens->got.clear();
    ask->ShowTip(question);
    Watch(true);
    ASSERT_TRUE(Until([&] { return !Toasts().empty(); }));
    EXPECT_EQ(Toasts().back(), "已为你排除部分错误答案") << "confirmed, asked again and shown";
    auto lines = AnalyticsLines();
    // The closed clip leaves a start and a fail line, the watched one a start and a success line,
    // hence at least four. The checks count from the end to look at the second clip.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 2].event, "#ad_start");
    EXPECT_EQ(lines.back().event, "#ad_success");
    EXPECT_EQ(lines.back().values.at("#ad_code"), "100000002");
    EXPECT_EQ(lines.back().uid, std::to_string(GlobalGameConfig::Instance().mConfigData.UserInfo->uid));
}

TEST_F(RewardsE2ETest, ReviveReasoningHintAndExtraSlotAreEarnedOnlyByAWatchedClip)
{
    Open("rewards.story");
    // Into the death: the deadly check, then the death chapter's end.
    ASSERT_TRUE(Ask<JStartRead>(NetCommands::StartRead(true), menu));
    // The check at the "fall" node in c2 leads into the death, which is why a granted revive below
    // is recognised by its return to c2.
    ASSERT_TRUE(Ask<JOptionResult>(NetCommands::AttrCheck(Chapter("c2"), ConId("fall")), menu));
    ASSERT_TRUE(Ask<JStartRead>(NetCommands::NextChapter(Chapter("dead"), 0), menu));

    struct Path {
        const char* name;
        int flag;
        std::string placement;
        std::function<ReqSureShareInfo()> confirmation;
        // Asks the server for the reward; true when it was given.
        std::function<bool(RewardsE2ETest&, RewardScreen*)> given;
        // Takes the callables by value and moves them in, so an entry of the list below can be
        // written with lambdas in place.
        Path(const char* n, int f, std::string pl, std::function<ReqSureShareInfo()> c, std::function<bool(RewardsE2ETest&, RewardScreen*)> g)
            : name(n), flag(f), placement(std::move(pl)), confirmation(std::move(c)), given(std::move(g))
        {
        }
    };
    // This answer arrives as a message and not through a callback. Clearing the catcher first
    // makes entry 0 the answer to this attempt, since the function is called three times.
    auto revive = [](RewardsE2ETest& t, RewardScreen* s) {
        t.screens->got.clear();
        NetCommands::Revive(0, t.Chapter("dead")).Send(s);
        EXPECT_TRUE(t.Until([&] { return !t.screens->All<MsgHttpBack>(ChannelUI::ReqRevive).empty(); }));
        auto answer = t.screens->All<MsgHttpBack>(ChannelUI::ReqRevive)[0]->ChangeDataToClass<JStartRead>();
        return answer && answer->data && answer->data->chapterinfo.chapterid == t.Chapter("c2");
    };
    auto reasonHint = [](RewardsE2ETest& t, RewardScreen* s) {
        auto tip = t.Ask<JTipInfo>(NetCommands::ReasonTip(t.Chapter("c1"), t.ConId("think")), s);
        return tip && tip->data && !tip->data->ids.empty();
    };
    // The slot index 2 has to match the index in the confirmation below, otherwise the server
    // would be asked for a slot other than the confirmed one.
    auto slot = [](RewardsE2ETest& t, RewardScreen* s) {
        auto unlock = t.Ask<JUnlockStoreInfo>(NetCommands::UnlockStore(1, 2), s);
        return unlock && unlock->data && unlock->data->storeinfo.index == 2;
    };
    const int c1 = Chapter("c1"), dead = Chapter("dead"), think = ConId("think");
    // One entry per reward: the placement ids repeat those set in Open, and each confirmation
    // fills just the fields that identify its reward, such as chapter and node for the reasoning
    // hint.
    const std::vector<Path> paths {
             { "revive", eBridgeFlag::FLAG_AD_RELIVE, "100000001",
                 [dead] {
                     ReqSureShareInfo r;
                     r.type = eSureShareType::TYPE_DEAD;
                     r.chapterid = dead;
                     return r;
                 },
                 revive },
             { "reasoning hint", eBridgeFlag::FLAG_AD_REASON_TIP, "100000003",
                 [c1, think] {
                     ReqSureShareInfo r;
                     r.type = eSureShareType::TYPE_REASON;
                     r.chapterid = c1;
                     r.conid = think;
                     return r;
                 },
                 reasonHint },
             { "extra slot", eBridgeFlag::FLAG_AD_UNLOCK_STORE, "100000004",
                 [] {
                     ReqSureShareInfo r;
                     r.type = eSureShareType::TYPE_UNLOCK_STORE;
                     r.index = 2;
                     return r;
                 },
                 slot },
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        RewardScreen* screen = Screen(p.flag);
        bool confirmed = false;
        // Runs inside ShowADStatus. Confirm keeps running frames until the server answers, so
        // confirmed changes some frames after the status was recorded.
        screen->mOnReward = [&, screen] {
            ReqSureShareInfo r = p.confirmation();
            r.actype = eActionType::TYPE_AD;
            confirmed = Confirm(screen, r);
        };
        EXPECT_FALSE(p.given(*this, screen)) << "the server wants a clip first";

        BridgeDwpo::ShowAD(screen, p.placement, p.flag, "");
        Watch(false);
        // Statuses add up over both clips of this screen: START, FAIL after the first makes 2, and
        // START, WARD after the second makes 4.
        ASSERT_TRUE(Until([&] { return screen->mStatuses.size() == 2; }));
        EXPECT_EQ(screen->mStatuses, (std::vector<int> { START, FAIL }));
        EXPECT_FALSE(p.given(*this, screen)) << "closed early, nothing was earned";

        BridgeDwpo::ShowAD(screen, p.placement, p.flag, "");
        Watch(true);
        ASSERT_TRUE(Until([&] { return screen->mStatuses.size() == 4; }));
        EXPECT_EQ(screen->mStatuses.back(), WARD);
        // Waited for separately, because WARD is in the list before the confirmation has been
        // answered. Asking for the reward earlier could meet a server that does not know of it
        // yet.
        ASSERT_TRUE(Until([&] { return confirmed; }));
        EXPECT_TRUE(p.given(*this, screen)) << "watched and confirmed, the server gives it";
    }
}

TEST_F(RewardsE2ETest, TheDiaryGateIsDecidedOnTheDeviceAndASecondStartIsRefused)
{
    Open("rewards.story");
    RewardScreen* diary = Screen(eBridgeFlag::FLAG_AD_CHAPTER);
    RewardScreen* other = Screen(eBridgeFlag::FLAG_AD_ASK_TIP);
    const std::string chapter = std::to_string(Chapter("c1"));
    // The last argument travels with the clip and comes back as "#cid" in its analytics lines, as
    // checked below.
    BridgeDwpo::ShowAD(diary, "100000005", eBridgeFlag::FLAG_AD_CHAPTER, chapter);
    ASSERT_TRUE(Until([&] { return trailer->IsPlaying(); }));
    // Another screen asks while the clip plays: refused, the clip stays the diary's.
    BridgeDwpo::ShowAD(other, "100000002", eBridgeFlag::FLAG_AD_ASK_TIP, "");
    RunFrames(2);
    // Comparing the whole list also proves that the refusal raised exactly one toast, with code -3
    // where an early close gives -1.
    EXPECT_EQ(Toasts(), (std::vector<std::string> { "广告播放失败-3,请重试" }));
    EXPECT_TRUE(other->mStatuses.empty());
    Watch(true);
    ASSERT_TRUE(Until([&] { return diary->mStatuses.size() == 2; }));
    EXPECT_EQ(diary->mStatuses, (std::vector<int> { START, WARD }));
    EXPECT_TRUE(other->mStatuses.empty()) << "the reward went to the screen that started the clip";

    auto lines = AnalyticsLines();
    // Two lines although two starts were asked for: the refused one wrote nothing.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].event, "#ad_start");
    EXPECT_EQ(lines[1].event, "#ad_success");
    // The complete map is compared, so an additional value in the success line would fail the
    // test.
    EXPECT_EQ(lines[1].values, (std::map<std::string, std::string> { { "#ad_code", "100000005" }, { "#cid", chapter } }));

    BridgeDwpo::ShowAD(diary, "100000005", eBridgeFlag::FLAG_AD_CHAPTER, chapter);
    Watch(false);
    ASSERT_TRUE(Until([&] { return diary->mStatuses.size() == 4; }));
    EXPECT_EQ(diary->mStatuses.back(), FAIL);
    EXPECT_EQ(AnalyticsLines().back().event, "#ad_fail");
    EXPECT_EQ(AnalyticsLines().back().values.at("#msg"), "close");
}

TEST_F(RewardsE2ETest, FreeRewardsNeedNoClip)
{
    Open("rewards_free.story");
    // In this story the same call leads straight to the hint, with no clip and no confirmation in
    // between.
    ask->ShowTip(AskNode(Chapter("q1"), ConId("ask")));
    ASSERT_TRUE(Until([&] { return !Toasts().empty(); }));
    EXPECT_EQ(Toasts().back(), "已为你排除部分错误答案");
    EXPECT_FALSE(trailer->IsPlaying());
    EXPECT_TRUE(AnalyticsLines().empty()) << "no clip was asked for";
    // Asked from the menu without any confirmation sent before, so a non-empty list shows that the
    // server itself treats the hint as free.
    auto tip = Ask<JTipInfo>(NetCommands::ReasonTip(Chapter("c1"), ConId("think")), menu);
    ASSERT_TRUE(tip && tip->data);
    EXPECT_FALSE(tip->data->ids.empty());
}

TEST_F(RewardsE2ETest, AgreedAnalyticsAreSentInBatchesMarkedOnlyWhenTheServerTookThem)
{
    Open("rewards.story");
    // The first login asked the reader once.
    ASSERT_EQ(mFirstDialogs, 1u);
    ASSERT_TRUE(mLoginDialog);
    EXPECT_EQ(mLoginDialog->ShowText, AnalyticsFileSink::UPLOAD_QUESTION);
    // 150 lines cannot fit in one batch of 100, so the upload needs at least two. The counter in
    // "#cid" makes the lines distinct.
    for (int i = 0; i < 150; ++i)
        DwpoUmengAna::TrackEvent("#next_chapter", { { "#cid", std::to_string(i) }, { "#bid", "0" } });
    RunFrames(2);
    EXPECT_TRUE(sink->SentOffsets().empty()) << "nothing is sent before the reader agrees";
    mLoginDialog->FunSure();

    // The collector is down: the batch stays unsent.
    server.Stop();
    // First the upload has to begin, then end. Waiting only for the end would pass at once, before
    // anything was tried.
    ASSERT_TRUE(Until([&] { return sink->Uploading(); }, 5));
    ASSERT_TRUE(Until([&] { return !sink->Uploading(); }));
    // The list may also be empty. What matters is that no file moved past offset 0 when nobody
    // took the batch.
    for (auto& [file, offset] : sink->SentOffsets())
        EXPECT_EQ(offset, 0) << file;

    // Back up: every line arrives, in batches of at most 100, each once.
    ASSERT_TRUE(server.Start(work.File("story-server")));
    // The address is built again from the port the restarted server reports, since it need not be
    // the earlier one.
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
    SYSTEM_DEFINE::ServerUrlInfo = JServerUrl { url, url, { url } };
    const std::string day = AnalyticsFileSink::DayFile(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    // Sent offsets are counted in bytes, so a file is done when its offset equals its size. The
    // size is taken after the last event was written.
    const auto size = static_cast<int64_t>(std::filesystem::file_size(work.File("data") + "/analytics/" + day));
    sink->UploadNow();
    ASSERT_TRUE(Until([&] {
        auto it = sink->SentOffsets().find(day);
        // Also waits for the upload to be idle, so the server is not stopped below with a request
        // still open.
        return it != sink->SentOffsets().end() && it->second == size && !sink->Uploading();
    }, 120));
    // Stopped before the test opens the database file itself, so the count is read with no server
    // process writing to it.
    server.Stop();
    auto db = server::Database::Open(server.DatabasePath());
    ASSERT_TRUE(db);
    server::AnalyticsStore store(*db.Value());
    // Exactly 150: a lost batch would give less, and a batch stored twice would give more.
    EXPECT_EQ(store.Count(GlobalGameConfig::Instance().mConfigData.UserInfo->uid), 150);
}

TEST_F(RewardsE2ETest, AReadingSessionWritesItsDurationsChapterAndEndingLines)
{
    Open("analytics.story");
    AddReading();
    NetCommands::StartRead(true).Send(menu);
    ASSERT_TRUE(ReadUntil("first"));
    // Taken once the first node is on screen, in the game's own clock, which is also what the
    // chapter's duration is measured in.
    const double started = engine::Time::time;
    ASSERT_TRUE(ReadUntil("sunny")) << "the first chapter read to its end";
    const double read1 = engine::Time::time - started;
    ASSERT_TRUE(ReadUntil("again"));
    // Quitting in the middle of c2 is what produces the exit and session lines checked below, both
    // carrying c2 as their chapter.
    read->OnApplicationQuit();
    RunFrames(2);
    // The ending a reader reaches now, as the ending screen reports it.
    DwpoUmengAna::TrackEvent(DwpoUmengAna::EVENT_ALL_END, DwpoUmengAna::EndingValues(0, 0, false));
    RunFrames(2);

    auto lines = AnalyticsLines("#");
    // Returns the first line of that name or null. The pointer refers into lines, which therefore
    // has to stay unchanged while it is used.
    auto find = [&](const std::string& name) -> const AnalyticsFileSink::Line* {
        for (auto& l : lines)
            if (l.event == name)
                return &l;
        return nullptr;
    };
    const std::string uid = std::to_string(GlobalGameConfig::Instance().mConfigData.UserInfo->uid);
    const auto* chapter = find("#chapter_duration");
    ASSERT_TRUE(chapter);
    EXPECT_EQ(chapter->values.at("#cid"), std::to_string(Chapter("c1")));
    const int seconds = std::stoi(chapter->values.at("#time"));
    // The tolerance covers the fraction lost to whole seconds and the frames between the chapter's
    // own start and end and the moments the test notices them.
    EXPECT_NEAR(seconds, read1, 1.5) << "whole seconds of game time in the chapter";
    // The cast matters: a double is passed as seconds here, while the ending's duration further
    // down passes an int64_t in milliseconds.
    EXPECT_EQ(chapter->values.at("#duration"), FormatTimeText(static_cast<double>(seconds)));
    EXPECT_EQ(chapter->uid, uid);
    // Version and channel are the values handed to DwpoUmengAna::Init in Open.
    EXPECT_EQ(chapter->ver, "1.0.0");
    EXPECT_EQ(chapter->channel, "steam");
    ASSERT_TRUE(find("#next_chapter"));
    EXPECT_EQ(find("#next_chapter")->values.at("#cid"), std::to_string(Chapter("c1")));

    const auto* exit = find("#exit_chapter");
    ASSERT_TRUE(exit) << "quitting while reading";
    EXPECT_EQ(exit->values.at("#cid"), std::to_string(Chapter("c2")));
    const auto* session = find("#read_duration");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->values.at("#cid"), std::to_string(Chapter("c2")));

    const auto* ending = find("#end_all");
    ASSERT_TRUE(ending);
    // With the arguments 0, 0, false the ending's values leave the chapter out entirely instead of
    // writing a zero.
    EXPECT_EQ(ending->values.count("#cid"), 0u);
    const int64_t ms = std::stoll(ending->values.at("#time"));
    EXPECT_GT(ms, 0) << "milliseconds since the reading start the menu stored";
    EXPECT_EQ(ending->values.at("#duration"), FormatTimeText(ms));
}
