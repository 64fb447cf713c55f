// The desktop's rewarded clip end to end inside the client: BridgeDwpo.ShowAD
// → GroMoreAdUtils → TrailerRewardAd → UIRewardTrailer, with a real video
// on the simulated clock, and the status the listeners hear.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Time.h"
#include "engine/media/VideoPlayer.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "framework/LogicBaseThread.h"
#include "framework/LogicBridgeBase.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgePC.h"
#include "platform/GroMoreAdUtils.h"
#include "platform/TrailerRewardAd.h"
#include "platform/UIRewardTrailer.h"
#include "startup/AppSettings.h"
#include "startup/GlobalPath.h"
#include "tests/engine/media/TinyVideo.h"
#include "tests/framework/PanelTest.h"
#include "tests/startup/update/UpdateFixture.h"
#include "tests/testkit/TestApp.h"

using engine::Node;

namespace {

// Hears every status, and in these tests is also the one that asks for the clip.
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

constexpr int START = 1, FAIL = 2, WARD = 4;

class TrailerRewardAdTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // Both folders point to temporary directories, so the trailer looked for is the one a test
        // writes, or none. The global path is derived from the first, so it is initialised
        // afterwards.
        engine::Paths::SetPersistentDataPath(data.Path());
        engine::Paths::SetStreamingAssetsPath(assets.Path());
        GlobalPath::InitPersistentDataPath();
        Bridge::ResetState();
        before = AppSettings::Current();
        AppSettings settings = before;
        settings.ads.trailer = "RewardTrailer.mp4";
        // A 3-second countdown: the 5-second clips outlast it and the 1.5-second one does not.
        settings.ads.trailerSeconds = 3;
        settings.Apply();
        Bridge::mBridge = std::make_unique<BridgePC>();
        centerNode->AddComponent<LogicBaseThread>();
        Node::Create("Bridge")->AddComponent<BridgeDwpo>();
        Node::Create("GroMoreAdUtils")->AddComponent<GroMoreAdUtils>();
        panel = UIRewardTrailer::Create(canvasNode);
        // One provider serves both as the advertisement service and as BridgePC's provider; both
        // pointers are released in TearDown because it refers to this test's panel.
        auto provider = std::make_shared<TrailerRewardAd>(panel);
        GroMoreAdUtils::Sdk = provider;
        BridgePC::AdProvider = provider;
        listener = Node::Create("Listener")->AddComponent<Listener>();
        toasts = Node::Create("Toasts")->AddComponent<testkit::Catcher<UIShowBase>>(std::vector<uint16_t> { ChannelUI::UIShowToast });
        RunFrames(2);
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        GroMoreAdUtils::Sdk.reset();
        BridgePC::AdProvider.reset();
        Bridge::ResetState();
        before.Apply();
        engine::Paths::Reset();
        // Computed again after the reset, or it would still point into the temporary directory.
        GlobalPath::InitPersistentDataPath();
    }
    // The packaged trailer: `seconds` of pictures at 10 a second.
    void MakeTrailer(double seconds)
    {
        testkit::TinyVideo video;
        // At 10 pictures a second, 5 seconds make 50 frames and 1.5 seconds make 15. The sound
        // gets the same length, so neither track outlasts the other.
        video.frames = static_cast<int>(seconds * 10);
        video.soundSeconds = seconds;
        std::string error;
        ASSERT_TRUE(video.Write(assets.File("RewardTrailer.mp4"), &error)) << error;
    }
    void Start() { BridgeDwpo::ShowAD(listener, "100000001", eBridgeFlag::FLAG_AD_RELIVE, ""); }
    // Runs the simulated clock until the condition holds and returns false when the given seconds
    // run out, so callers assert on the result.
    bool Until(std::function<bool()> done, double seconds = 30) { return backend.RunUntil(done, seconds, 0.001); }
    // The panel counts as playing before the first picture is there, so tests that read the screen
    // wait for a shown frame as well.
    bool Showing() const { return panel->IsPlaying() && panel->mPlayer->FramesShown() > 0; }
    std::vector<std::string> ToastTexts() const
    {
        std::vector<std::string> texts;
        for (auto& t : toasts->All<MsgUIToast>(ChannelUI::UIShowToast))
            texts.push_back(t->Text);
        return texts;
    }

    testkit::TempDir data, assets;
    AppSettings before;
    UIRewardTrailer* panel = nullptr;
    Listener* listener = nullptr;
    testkit::Catcher<UIShowBase>* toasts = nullptr;
};

} // namespace

TEST_F(TrailerRewardAdTest, WatchingUntilTheCountdownEndsEarnsTheReward)
{
    MakeTrailer(5);
    Start();
    // One frame is enough for the start to be heard, before the clip has shown anything.
    RunFrames(1);
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START }));
    EXPECT_TRUE(panel->mBtnClose->GetNode()->ActiveInHierarchy()) << "the close button is there from the start";
    ASSERT_TRUE(Until([&] { return Showing(); }));
    EXPECT_EQ(panel->mTVTitle->Text(), "本作预告");
    EXPECT_EQ(panel->mTVCountDown->Text(), "3秒后获得奖励");
    // Waits for a change of text and not for a fixed time; the next text must be 2, so no number
    // is skipped.
    ASSERT_TRUE(Until([&] { return panel->mTVCountDown->Text() != "3秒后获得奖励"; }));
    EXPECT_EQ(panel->mTVCountDown->Text(), "2秒后获得奖励");
    EXPECT_FALSE(panel->Earned());
    ASSERT_TRUE(Until([&] { return panel->Earned(); }));
    EXPECT_EQ(panel->mTVCountDown->Text(), "已获得奖励");
    EXPECT_TRUE(panel->IsPlaying()) << "the rest of the clip may still be watched";
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START })) << "granted when the clip closes";

    // The reward is already earned, so closing early in the clip, at about 3 of 5 seconds, still
    // ends in WARD.
    panel->mBtnClose->Press();
    ASSERT_TRUE(Until([&] { return listener->seen.size() == 2; }, 2));
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START, WARD }));
    EXPECT_EQ(listener->seen[1].flag, eBridgeFlag::FLAG_AD_RELIVE);
    EXPECT_FALSE(panel->IsPlaying());
    EXPECT_TRUE(ToastTexts().empty());
    EXPECT_FALSE(BridgeDwpo::ADRunning());
}

TEST_F(TrailerRewardAdTest, AClipShorterThanTheCountdownEarnsWhenItEndsAndCloses)
{
    // Nobody presses close here. The clip ends at 1.5 of the 3 seconds, which has to earn the
    // reward and close the panel, or the countdown could never be finished.
    MakeTrailer(1.5);
    Start();
    ASSERT_TRUE(Until([&] { return listener->seen.size() == 2; }));
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START, WARD }));
    EXPECT_FALSE(panel->IsPlaying());
}

TEST_F(TrailerRewardAdTest, ClosingEarlyFailsAndClosingInTheLastFrameEarns)
{
    MakeTrailer(5);
    Start();
    ASSERT_TRUE(Until([&] { return Showing(); }));
    // About 1 of the 3 seconds watched, so closing now gives up the reward and reports -1.
    ASSERT_TRUE(Until([&] { return panel->mPlayer->Time() >= 1; }));
    panel->mBtnClose->Press();
    ASSERT_TRUE(Until([&] { return listener->seen.size() == 2; }, 2));
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START, FAIL }));
    EXPECT_EQ(listener->seen[1].code, -1);
    EXPECT_EQ(ToastTexts(), (std::vector<std::string> { "广告播放失败-1,请重试" }));

    // Again, closed in the frame the countdown runs out.
    listener->seen.clear();
    Start();
    ASSERT_TRUE(Until([&] { return Showing(); }));
    // Frame by frame until less than a frame is left on the countdown.
    ASSERT_TRUE(Until([&] { return panel->TimeLeft() < engine::Time::deltaTime; }));
    // These two checks pin down the moment: the countdown is not over, but what is left is shorter
    // than one frame. A player who closes now has watched it all as far as can be seen, and gets
    // the reward.
    ASSERT_FALSE(panel->Earned());
    ASSERT_GT(panel->TimeLeft(), 0);
    panel->mBtnClose->Press();
    ASSERT_TRUE(Until([&] { return listener->seen.size() == 2; }, 2));
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START, WARD }));
}

TEST_F(TrailerRewardAdTest, AMissingOrBrokenClipFailsWithItsCode)
{
    // No trailer was written, so the request fails while loading: code 404, with the loading toast
    // before the general one.
    Start();
    ASSERT_TRUE(Until([&] { return listener->seen.size() == 2; }, 2));
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START, FAIL }));
    EXPECT_EQ(listener->seen[1].code, TrailerRewardAd::CODE_NO_CLIP);
    EXPECT_EQ(ToastTexts(), (std::vector<std::string> { "加载广告失败:404,trailer missing", "广告播放失败404,请重试" }));
    EXPECT_FALSE(panel->IsPlaying());

    // Now a file exists, so loading gets past the first check and the failure comes from playback:
    // code 0 and the playback toast instead of 404.
    testkit::WriteText(assets.File("RewardTrailer.mp4"), "not a video");
    listener->seen.clear();
    // The catcher collects across both starts, so the first failure's toasts are removed before
    // comparing.
    toasts->got.clear();
    Start();
    ASSERT_TRUE(Until([&] { return listener->seen.size() == 2; }));
    EXPECT_EQ(listener->Statuses(), (std::vector<int> { START, FAIL }));
    EXPECT_EQ(listener->seen[1].code, 0);
    EXPECT_EQ(ToastTexts(), (std::vector<std::string> { "广告播放失败", "广告播放失败0,请重试" }));
    // A clip that breaks must also take its panel down, or the player would be left in front of
    // it.
    EXPECT_FALSE(panel->IsPlaying());
}
