// The rewarded-advertisement sequence: BridgeDwpo.ShowAD, GroMoreAdUtils
// and the reward-video service, with a scripted service.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Time.h"
#include "framework/LogicBaseThread.h"
#include "framework/LogicBridgeBase.h"
#include "framework/UIBase.h"
#include "framework/UILoading.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgePC.h"
#include "platform/DwpoUmengAna.h"
#include "platform/GroMoreAdUtils.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "tests/testkit/BusWatcher.h"

using engine::Node;

namespace {

class ScriptedAd : public RewardVideoAd {
public:
    // The callbacks the client hands over for this video; tests call them to play the service's
    // part.
    RewardAdPlayListener play;
    int shows = 0;
    void SetRewardAdInteractionListener(RewardAdPlayListener listener) override { play = std::move(listener); }
    void ShowRewardAd() override { ++shows; }
};

// Keeps what it was asked; the test plays the service's part.
class ScriptedSdk : public RewardVideoSdk {
public:
    std::vector<RewardAdSlot> slots;
    RewardAdLoadListener load;
    // Shared with the client once loaded. A test that needs a fresh show count puts a new object
    // here before the next start.
    std::shared_ptr<ScriptedAd> ad = std::make_shared<ScriptedAd>();
    void LoadRewardVideoAd(const RewardAdSlot& slot, RewardAdLoadListener listener) override
    {
        slots.push_back(slot);
        // Keeps just the newest request's callbacks, so after a second start the first request can
        // no longer be answered through here.
        load = std::move(listener);
    }
    // Loaded and cached: the client shows it (on its next frame).
    void Cache()
    {
        load.onRewardVideoAdLoad(ad);
        load.onRewardVideoCached(ad);
    }
    void Reward(bool valid)
    {
        // The valid mark decides, not the arrival of the callback: with false the client must
        // treat the reward as not earned.
        RewardArrived r;
        r.valid = valid;
        r.rewardName = "章节解锁";
        ad->play.onRewardArrived(r);
    }
};

class RecordingAnalytics : public AnalyticsSdk {
public:
    struct Event {
        std::string name;
        DwpoUmengAna::Values values;
        // Noted at the moment the event arrives, since the thread can't be told afterwards.
        bool onMain;
    };
    std::vector<Event> events;
    void Init(const std::string&, const std::string&, const std::string&) override { }
    void TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) override
    {
        events.push_back({ name, values, DwpoUmengAna::OnMainThread() });
    }
    void SetUser(const std::string&, const std::string&) override { }
    void ClearUser() override { }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (auto& e : events)
            names.push_back(e.name);
        return names;
    }
};

// Keeps the full records, because tests compare flag, code and message as well as the order of
// statuses.
struct Listener : LogicBridgeBase {
    std::vector<PADInfo> seen;
    void ShowADStatus(const PADInfo& info) override { seen.push_back(info); }
    std::vector<int> Statuses() const
    {
        std::vector<int> s;
        for (auto& i : seen)
            s.push_back(i.status);
        return s;
    }
};

struct ToastCatcher : UIBase {
    std::vector<std::string> texts;
    void Start() override
    {
        MsgIds = { ChannelUI::UIShowToast };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override { texts.push_back(msg.As<MsgUIToast>().Text); }
};

// The statuses as listeners hear them: START when the request is made, then one ending, FAIL or
// WARD, the latter when the reward is granted.
constexpr int START = 1, FAIL = 2, WARD = 4;

class RewardedAdTest : public testkit::BusTest {
public:
    void SetUp() override
    {
        BusTest::SetUp();
        Bridge::ResetState();
        GlobalGameConfig::Instance().Reset();
        // Apply replaces the current settings for the whole program, so the old ones are kept for
        // TearDown.
        mSettingsBefore = AppSettings::Current();
        AppSettings settings = mSettingsBefore;
        // The time-out test counts on these two values: 20 seconds until the video is loaded, 60
        // between reports while it plays.
        settings.ads.loadTimeoutSeconds = 20;
        settings.ads.playTimeoutSeconds = 60;
        settings.Apply();
        Bridge::mBridge = std::make_unique<BridgePC>();
        centerNode->AddComponent<LogicBaseThread>();
        Node::Create("Bridge")->AddComponent<BridgeDwpo>();
        Node::Create("GroMoreAdUtils")->AddComponent<GroMoreAdUtils>();
        sdk = std::make_shared<ScriptedSdk>();
        // The client holds the service through a static pointer, and the fixture keeps its own
        // reference to act on it.
        GroMoreAdUtils::Sdk = sdk;
        analytics = std::make_shared<RecordingAnalytics>();
        DwpoUmengAna::Sdk = analytics;
        // Two listeners with different roles: this one only observes, while requester is passed to
        // ShowAD as the one that asks and gets the loading indicator.
        listener = Node::Create("Listener")->AddComponent<Listener>();
        toasts = Node::Create("Toast")->AddComponent<ToastCatcher>();
        requester = Node::Create("Requester")->AddComponent<Listener>();
        RunFrames(2);
    }
    void TearDown() override
    {
        BusTest::TearDown();
        // Static pointers, released so that the next test doesn't talk to this test's service.
        GroMoreAdUtils::Sdk.reset();
        DwpoUmengAna::Sdk.reset();
        Bridge::ResetState();
        GlobalGameConfig::Instance().Reset();
        mSettingsBefore.Apply();
    }
    void Start(int flag = eBridgeFlag::FLAG_AD_RELIVE, const std::string& placement = "100000001", const std::string& cid = "")
    {
        // Goes through the public entry point; the frames after it let the request travel over the
        // bus to the service.
        BridgeDwpo::ShowAD(requester, placement, flag, cid);
        RunFrames(2);
    }
    // The service loads the video and starts playing it.
    void Play()
    {
        sdk->Cache();
        // Showing is put off to the next frame after caching, so shows is still unchanged until
        // this has run.
        RunFrames(1);
        // Expects the very first show of this object, so Play works once per ScriptedAd. A failed
        // ASSERT here leaves only this helper, not the calling test.
        ASSERT_EQ(sdk->ad->shows, 1);
        sdk->ad->play.onAdShow();
    }
    // The indicator is created on demand, so a requester that never waited has a null pointer
    // here.
    bool LoadingShown() const { return requester->mUILoading != nullptr && requester->mUILoading->IsShown(); }

    std::shared_ptr<ScriptedSdk> sdk;
    std::shared_ptr<RecordingAnalytics> analytics;
    Listener* listener = nullptr;
    Listener* requester = nullptr;
    ToastCatcher* toasts = nullptr;
    AppSettings mSettingsBefore;
};

} // namespace

TEST_F(RewardedAdTest, ARewardEarnedReachesEveryListenerWithTheStartersFlag)
{
    // The stored uid must come out as text in the slot's userId, "42" further down.
    JUserInfo user;
    user.uid = 42;
    GlobalGameConfig::Instance().mConfigData.UserInfo = user;
    Start(eBridgeFlag::FLAG_AD_CHAPTER, "100000005", "4002");
    EXPECT_TRUE(LoadingShown()) << "the requester waits under its loading indicator";
    ASSERT_EQ(listener->Statuses(), (std::vector<int> { START })) << "the start is heard before the video loads";
    EXPECT_EQ(listener->seen[0].flag, eBridgeFlag::FLAG_AD_CHAPTER);
    EXPECT_EQ(listener->seen[0].sceneType, "100000005");
    ASSERT_EQ(sdk->slots.size(), 1u);
    const RewardAdSlot& slot = sdk->slots[0];
    EXPECT_EQ(slot.codeId, "100000005");
    EXPECT_EQ(slot.imageWidth, 1920);
    EXPECT_EQ(slot.imageHeight, 1080);
    // The reward name follows from FLAG_AD_CHAPTER; Start passes no such text.
    EXPECT_EQ(slot.rewardName, "章节解锁");
    EXPECT_EQ(slot.rewardAmount, 1);
    EXPECT_EQ(slot.userId, "42");
    EXPECT_GT(std::stoll(slot.mediaExtra), 1600000000000LL);
    EXPECT_EQ(slot.mediationExtra.at("show_adn_load_error_detail"), "true");

    Play();
    // The reward and the end of the video only mark the outcome; the close callback is what
    // settles it. Granting earlier would interrupt a video still on screen.
    sdk->Reward(true);
    sdk->ad->play.onVideoComplete();
    RunFrames(2);
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START })) << "nothing is granted before the video closes";
    sdk->ad->play.onAdClose();
    RunFrames(3);
    ASSERT_EQ(listener->Statuses(), (std::vector<int> { START, WARD }));
    // The flag given at the start comes back with the reward, which is how a screen recognises its
    // own advertisement.
    EXPECT_EQ(listener->seen[1].flag, eBridgeFlag::FLAG_AD_CHAPTER);
    EXPECT_EQ(listener->seen[1].code, 1);
    EXPECT_EQ(sdk->ad->shows, 1);
    EXPECT_TRUE(toasts->texts.empty());
    EXPECT_FALSE(BridgeDwpo::ADRunning());
    ASSERT_EQ(analytics->Names(), (std::vector<std::string> { "#ad_start", "#ad_success" }));
    // Both events must carry the same placement and cid, so that a start can be matched with its
    // ending.
    for (auto& e : analytics->events)
        EXPECT_EQ(e.values, (DwpoUmengAna::Values { { "#ad_code", "100000005" }, { "#cid", "4002" } })) << e.name;

    // The request is already settled, so a repeated callback must not pay out twice.
    sdk->ad->play.onAdClose();
    RunFrames(3);
    EXPECT_EQ(listener->Statuses().size(), 2u) << "a second close of the same video grants nothing";
}

TEST_F(RewardedAdTest, EveryWayOfFailingReportsItsCodeAndToasts)
{
    struct Case {
        const char* name;
        std::function<void(RewardedAdTest&, ScriptedSdk&)> service;
        int code;
        const char* message;
        // In the order shown. Load and playback errors toast their own text first, then the
        // general one with the code that every failure gets.
        std::vector<std::string> toasts;
    };
    // Three cases end in -1 because the video closed with no valid reward standing. Playback
    // errors use code 0, and load errors pass the service's own code and message through, here
    // 40020 and "no fill".
    for (const Case& c : std::initializer_list<Case> {
             { "closed before the reward", [](RewardedAdTest& t, ScriptedSdk& s) { t.Play(); s.ad->play.onAdClose(); }, -1, "close",
                 { "广告播放失败-1,请重试" } },
             { "reward reported invalid", [](RewardedAdTest& t, ScriptedSdk& s) { t.Play(); s.Reward(false); s.ad->play.onAdClose(); }, -1, "close",
                 { "广告播放失败-1,请重试" } },
             { "reward then withdrawn on a new show", [](RewardedAdTest& t, ScriptedSdk& s) { t.Play(); s.Reward(true); s.ad->play.onAdShow(); s.ad->play.onAdClose(); },
                 -1, "close", { "广告播放失败-1,请重试" } },
             { "playback error", [](RewardedAdTest& t, ScriptedSdk& s) { t.Play(); s.ad->play.onVideoError(); s.ad->play.onAdClose(); }, 0, "play fail",
                 { "广告播放失败", "广告播放失败0,请重试" } },
             { "load error", [](RewardedAdTest&, ScriptedSdk& s) { s.load.onError(40020, "no fill"); }, 40020, "no fill",
                 { "加载广告失败:40020,no fill", "广告播放失败40020,请重试" } },
         }) {
        SCOPED_TRACE(c.name);
        listener->seen.clear();
        toasts->texts.clear();
        analytics->events.clear();
        // Play insists on a show count of 1, so each case needs a new video.
        sdk->ad = std::make_shared<ScriptedAd>();
        Start(eBridgeFlag::FLAG_AD_UNLOCK_STORE, "100000004");
        c.service(*this, *sdk);
        RunFrames(3);
        // Exactly one ending per start, whichever callbacks the case fired.
        ASSERT_EQ(listener->Statuses(), (std::vector<int> { START, FAIL }));
        EXPECT_EQ(listener->seen[1].flag, eBridgeFlag::FLAG_AD_UNLOCK_STORE);
        EXPECT_EQ(listener->seen[1].code, c.code);
        EXPECT_EQ(listener->seen[1].errorMsg, c.message);
        EXPECT_EQ(toasts->texts, c.toasts);
        ASSERT_EQ(analytics->Names(), (std::vector<std::string> { "#ad_start", "#ad_fail" }));
        EXPECT_EQ(analytics->events[1].values,
            (DwpoUmengAna::Values { { "#ad_code", "100000004" }, { "#cid", "" }, { "#msg", c.message } }));
        // The request must be released after a failure too, or the next case's start would be
        // refused.
        EXPECT_FALSE(BridgeDwpo::ADRunning());
    }
}

TEST_F(RewardedAdTest, AServiceThatNeverAnswersTimesOutOnceAndLateAnswersAreDropped)
{
    Start();
    // 19 of the 20 seconds: still waiting. The 2 seconds below bring it to 21 and past the limit.
    RunFor(19);
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START }));
    RunFor(2);
    ASSERT_EQ(listener->Statuses(), (std::vector<int> { START, FAIL }));
    EXPECT_EQ(listener->seen[1].code, GroMoreAdUtils::CODE_TIMEOUT);

    // The service wakes up after all: nothing more is reported.
    sdk->Cache();
    RunFrames(3);
    EXPECT_EQ(listener->Statuses().size(), 2u);
    EXPECT_EQ(sdk->ad->shows, 0) << "a video cached after the time-out is not shown";

    // While a video plays, the allowance is the longer one and restarts with every report.
    listener->seen.clear();
    Start();
    Play();
    // 50 seconds are within the 60 allowed. The completion report restarts the count, so another
    // 50 also pass although 100 have gone by in total; 11 more make 61 since the last report.
    RunFor(50);
    sdk->ad->play.onVideoComplete();
    RunFor(50);
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START }));
    RunFor(11);
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START, FAIL }));
}

TEST_F(RewardedAdTest, ASecondStartWhileOneRunsIsRefusedAndTheFirstKeepsItsFlag)
{
    Start(eBridgeFlag::FLAG_AD_ASK_TIP, "100000002");
    // Needs a frame of its own before it asks, so that it is a running listener like the first.
    Listener* other = Node::Create("Other")->AddComponent<Listener>();
    RunFrames(1);
    BridgeDwpo::ShowAD(other, "100000003", eBridgeFlag::FLAG_AD_REASON_TIP, "");
    RunFrames(2);
    // The refusal has the code -3 and reaches the player as a toast. It is not sent as a status,
    // because the first requester would take it for its own failure.
    EXPECT_EQ(toasts->texts, (std::vector<std::string> { "广告播放失败-3,请重试" }));
    // The refused start may not overwrite the shared flag and placement, since the running
    // advertisement still reads them when it ends.
    EXPECT_EQ(Bridge::Flag, eBridgeFlag::FLAG_AD_ASK_TIP);
    EXPECT_EQ(Bridge::ADSceneType, "100000002");
    EXPECT_EQ(other->mUILoading, nullptr) << "the refused requester is not left waiting";
    EXPECT_EQ(sdk->slots.size(), 1u);
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START }));

    Play();
    sdk->Reward(true);
    sdk->ad->play.onAdClose();
    RunFrames(3);
    ASSERT_EQ(listener->Statuses(), (std::vector<int> { START, WARD }));
    EXPECT_EQ(listener->seen[1].flag, eBridgeFlag::FLAG_AD_ASK_TIP) << "the reward goes to the screen that started it";

    // The same request that was refused now passes, which shows that the first one was fully
    // released.
    BridgeDwpo::ShowAD(other, "100000003", eBridgeFlag::FLAG_AD_REASON_TIP, "");
    RunFrames(2);
    EXPECT_EQ(sdk->slots.size(), 2u) << "once it ended, the next one starts";
    EXPECT_EQ(Bridge::Flag, eBridgeFlag::FLAG_AD_REASON_TIP);
}

TEST_F(RewardedAdTest, CallbacksFromTheServicesThreadsAreHandledOnTheMainThread)
{
    Start(eBridgeFlag::FLAG_AD_REASON_TIP, "100000003");
    testkit::BusWatcher watcher;
    // Joined at once, so the test and the service's thread never touch the shared objects at the
    // same time, yet the callbacks really come from another thread.
    std::thread([&] { sdk->Cache(); }).join();
    EXPECT_EQ(sdk->ad->shows, 0);
    RunFrames(1);
    EXPECT_EQ(sdk->ad->shows, 1);
    // Show, reward and close arrive with no frame between them and must still be handled in that
    // order; a close taken first would end in FAIL.
    std::thread([&] {
        sdk->ad->play.onAdShow();
        sdk->Reward(true);
        sdk->ad->play.onAdClose();
    }).join();
    // No frame has run since the callbacks, so a message seen here could only have been sent from
    // the other thread.
    EXPECT_EQ(watcher.Count(ChannelRes::ShowAdStatus), 0) << "nothing touches the bus from the service's thread";
    RunFrames(3);
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START, WARD }));
    ASSERT_EQ(analytics->Names(), (std::vector<std::string> { "#ad_start", "#ad_success" }));
    for (auto& e : analytics->events)
        EXPECT_TRUE(e.onMain) << e.name;

    // An event tracked on another thread waits for the main thread too.
    analytics->events.clear();
    // The caller doesn't wait: the thread ends before the event is delivered, and the next frame
    // passes it on.
    std::thread([] { DwpoUmengAna::TrackEvent("#DiskFull"); }).join();
    EXPECT_TRUE(analytics->events.empty());
    RunFrames(1);
    ASSERT_EQ(analytics->Names(), (std::vector<std::string> { "#DiskFull" }));
    EXPECT_TRUE(analytics->events[0].onMain);
}

TEST_F(RewardedAdTest, NoServiceOrNoRecordFailsAtOnce)
{
    // The start is still heard without a service, and FAIL follows within a few frames instead of
    // after the load time-out.
    GroMoreAdUtils::Sdk.reset();
    Start();
    RunFrames(2);
    ASSERT_EQ(listener->Statuses(), (std::vector<int> { START, FAIL }));
    EXPECT_EQ(listener->seen[1].code, GroMoreAdUtils::CODE_NO_SERVICE);
    EXPECT_FALSE(BridgeDwpo::ADRunning());

    toasts->texts.clear();
    // Skips ShowAD and sends the request message with a null record, which must end in a toast and
    // not be dereferenced.
    Bridge::Instance->SendMsg(MsgData<std::shared_ptr<GroMoreInfo>>::Create(ChannelLogic::ShowGroMore, nullptr));
    RunFrames(1);
    EXPECT_EQ(toasts->texts, (std::vector<std::string> { "播放广告失败：信息为空" }));
}
