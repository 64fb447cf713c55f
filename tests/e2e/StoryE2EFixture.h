#pragma once
// A small story from tests/e2e/stories compiled with the story compiler,
// served by the real storyserver on loopback and read by the client's own
// components on the headless backend: the main menu's login and start, the
// reading controller and screen, the choice panel, the bridge, the ending
// screen; analytics events and the messages to the other screens are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "companions/finish/UIFinish.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Toggle.h"
#include "framework/LogicBaseThread.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "frontend/menu/LogicMainMenu.h"
#include "frontend/menu/UIMainPanel.h"
#include "net/HttpReq.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/commands/NetCommands.h"
#include "platform/BridgeDwpo.h"
#include "platform/DwpoUmengAna.h"
#include "platform/GroMoreAdUtils.h"
#include "reading/LogicRead.h"
#include "reading/ToggleImageHelper.h"
#include "reading/UIOption.h"
#include "reading/UIRead.h"
#include "resources/ResLocalFilesHelperNew.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "story/JGameDataMaps.h"
#include "tests/e2e/E2EClient.h"
#include "tests/server/ServerProcess.h"
#include "tests/startup/update/UpdateFixture.h"
#include "tools/storyc/PackageWriter.h"
#include "tools/storyc/ScriptParser.h"
#include "tools/storyc/StoryCompiler.h"

namespace storye2e {

constexpr const char* kAccount = "reader";
constexpr const char* kPassword = "雾港secret";
// Open() stores this as the app's `dead` advertisement and EarnReward() expects it back from the
// bridge, so both must use the same constant.
constexpr const char* kReviveAd = "900000001";

using e2e::ShownRecorder;

// The platform's native side, reporting an advertisement's status.
class NativeSide : public ResBase { };

// A reward-video service whose videos play to their reward at once.
class LocalRewardAd : public RewardVideoAd {
public:
    void SetRewardAdInteractionListener(RewardAdPlayListener listener) override { mPlay = std::move(listener); }
    // Show, reward and close run in that order before this call returns, so a caller must have its
    // own state ready before showing the video.
    void ShowRewardAd() override
    {
        if (mPlay.onAdShow)
            mPlay.onAdShow();
        RewardArrived reward;
        reward.valid = true;
        reward.rewardName = "章节解锁";
        if (mPlay.onRewardArrived)
            mPlay.onRewardArrived(reward);
        if (mPlay.onAdClose)
            mPlay.onAdClose();
    }

private:
    RewardAdPlayListener mPlay;
};
class LocalRewardSdk : public RewardVideoSdk {
public:
    int loads = 0;
    // Loaded and cached are both reported inside the call, with the same ad object. After the
    // return the ad lives on only if a listener kept the shared pointer.
    void LoadRewardVideoAd(const RewardAdSlot&, RewardAdLoadListener listener) override
    {
        ++loads;
        auto ad = std::make_shared<LocalRewardAd>();
        listener.onRewardVideoAdLoad(ad);
        listener.onRewardVideoCached(ad);
    }
};

// Events are kept in the order they were tracked; the other calls are ignored.
class RecordingAnalytics : public AnalyticsSdk {
public:
    struct Event {
        std::string name;
        DwpoUmengAna::Values values;
    };
    std::vector<Event> events;
    void Init(const std::string&, const std::string&, const std::string&) override { }
    void TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) override
    {
        events.push_back({ name, values });
    }
    void SetUser(const std::string&, const std::string&) override { }
    void ClearUser() override { }
};

class StoryE2ETest : public e2e::ClientTest {
protected:
    // The slots and the bridge state are static and outlive the fixture, so without these resets
    // the next test would start with this test's services.
    void TearDown() override
    {
        ClientTest::TearDown();
        DwpoUmengAna::Sdk.reset();
        GroMoreAdUtils::Sdk.reset();
        Bridge::ResetState();
    }

    // The assertions here end only this function, so a test should wrap the call in
    // ASSERT_NO_FATAL_FAILURE or it carries on with null pointers.
    void Open(const std::string& storyFile)
    {
        const std::string assets = work.File("assets");
        const std::string story = work.File("story-server");
        // The story is compiled with this server's own payload key, and before Start() is given
        // the folder. It also fills `compiled`, which Id() reads.
        ASSERT_NO_FATAL_FAILURE(e2e::CompileStory(storyFile, server.PayloadKey(), assets, story, compiled));
        filesCache = assets + "/CS/FilesCache/";
        ASSERT_TRUE(server.AddUser(kAccount, kPassword));
        ASSERT_TRUE(server.Start(story));

        AppSettings app;
        app.ads.dead = kReviveAd;
        ASSERT_NO_FATAL_FAILURE(e2e::SetUpClient(server, app, work.File("data"), work.File("prefs.json"), assets, "e2e-reader"));
        e2e::PointAt(e2e::Url(server));
        ASSERT_NO_FATAL_FAILURE(e2e::LoadGameData(filesCache + storyc::StoryCompiler::kGameDataFile));
        GlobalGameConfig::Instance().mConfigData.config.emplace();
        // Both services are in place before the components below are created, so a component
        // looking for one as it starts finds the local one.
        analytics = std::make_shared<RecordingAnalytics>();
        DwpoUmengAna::Sdk = analytics;
        rewards = std::make_shared<LocalRewardSdk>();
        GroMoreAdUtils::Sdk = rewards;

        engine::Node* root = centerNode;
        e2e::AddRequests(root);
        engine::Node::Create("Loader", root)->AddComponent<ResLocalFilesHelperNew>();
        Bridge::ResetState();
        engine::Node::Create("Bridge", root)->AddComponent<BridgeDwpo>();
        native = engine::Node::Create("Native", root)->AddComponent<NativeSide>();
        engine::Node::Create("GroMoreAdUtils", root)->AddComponent<GroMoreAdUtils>();
        // The prefab must be registered before the Instantiate call below asks for it by name.
        UIFinish::RegisterDefaultPrefab();
        menu = e2e::AddMainMenu(Root());
        std::tie(read, view) = e2e::AddReading(Root());
        option = e2e::AddOptions(Root());
        finish = Prefabs::Instantiate(UIFinish::PREFAB, Root())->GetComponent<UIFinish>();
        recorder = engine::Node::Create("Shown")->AddComponent<ShownRecorder>();
        // Two of these channels steer the fixture itself: UIShowMenuControl marks the end of the
        // login and UIFinishState feeds Finishes().
        screens = engine::Node::Create("Screens")->AddComponent<testkit::Catcher<UIBase>>(std::vector<uint16_t> {
            ChannelUI::UIShowDialogSure, ChannelUI::UIShowMenuControl, ChannelUI::UIShowToast, ChannelUI::UIFinishState,
            ChannelUI::UIShowMaker, ChannelUI::UIShowStore });
        logic = engine::Node::Create("Logic")->AddComponent<testkit::Catcher<LogicBase>>(
            std::vector<uint16_t> { ChannelLogic::MenuShow, ChannelLogic::ShowReadWithRevive, ChannelLogic::ShowReadWithEgg });
        RunFrames(2);
        NetCommands::AccountLogin(kAccount, kPassword).Send(menu);
        ASSERT_TRUE(Until([&] { return !screens->All<MsgData<JNovelInfo>>(ChannelUI::UIShowMenuControl).empty(); }));
    }

    // This only sends the request; wait with UntilShown() or ReadOnUntil() before calling Last().
    void StartReading(bool replay = true) { NetCommands::StartRead(replay).Send(menu); }

    // Waits for `done` with each frame yielding 5 ms, so the simulated clock
    // runs at most about three times as fast as the real one while the server
    // (a real process on a possibly busy machine) answers.
    template <class Pred>
    bool Until(Pred done, double seconds = 60) { return backend.RunUntil(done, seconds, 0.005); }

    int Id(const std::string& label) const { return compiled.nodeIds.at(label); }
    size_t ShownCount() const { return recorder->shown.size(); }
    // Needs at least one shown node, as back() on an empty list is undefined.
    const JConInfo& Last() const { return recorder->shown.back(); }
    // `n` is the total since Open(), not an increment: with 3 nodes shown, wait for the next one
    // with 4.
    bool UntilShown(size_t n, double seconds = 60) { return Until([&] { return ShownCount() >= n; }, seconds); }
    std::vector<MsgUIFinish*> Finishes() const { return screens->All<MsgUIFinish>(ChannelUI::UIFinishState); }

    // Reads on with taps (picking option `pick` at a choice) until `done`.
    // Every step waits for what the tap leads to (a node, a choice, `done`),
    // so a slow server only makes it wait longer.
    template <class Pred>
    bool ReadOnUntil(Pred done, size_t pick = 0, int maxSteps = 40)
    {
        auto choiceUp = [&] { return option->ISDisplay() && !option->Options().empty(); };
        // The result is ignored on purpose of the loop below, which checks `done` again itself.
        Until([&] { return done() || ShownCount() > 0 || choiceUp(); }, 60);
        for (int i = 0; i < maxSteps; ++i) {
            if (done())
                return true;
            // Taken before the tap, so progress is a higher count: with 4 shown, the wait ends at
            // 5, even if the same node is shown again.
            size_t before = ShownCount();
            if (choiceUp()) {
                // The option must exist and accept input; `pick` 1 needs at least two options. The
                // same `pick` serves each choice met on the way.
                if (Until([&] { return option->Options().size() > pick && option->Options()[pick]->mToggle->IsInteractable(); }, 10))
                    option->Options()[pick]->mToggle->OnSubmit();
                // An open choice does not end this wait, because the panel just answered may still
                // be up and would end it at once.
                Until([&] { return done() || ShownCount() > before; }, 60);
                continue;
            }
            Until([&] { return !view->ISRunningText(); }, 10);
            // Waits 0.05 s longer than the screen's click guard, so the tap does not fall inside
            // it.
            RunFor(UIRead::CLICK_GUARD_SECONDS + 0.05);
            view->OnNextClick();
            Until([&] { return done() || ShownCount() > before || choiceUp(); }, 60);
        }
        // The last step may have reached the goal after the loop's own check.
        return done();
    }
    bool UntilFinishShown(size_t count = 1, size_t pick = 1)
    {
        return ReadOnUntil(
            [&] {
            size_t shows = 0;
            // Messages with Show false add nothing: show, hide, show counts as 2. The screen
            // itself must also be displayed.
            for (auto* f : Finishes())
                shows += f->Show;
            return shows >= count && finish->ISDisplay();
        },
            pick);
    }
    // The video the ending screen asked for plays to its reward on the local service.
    void EarnReward()
    {
        ASSERT_TRUE(Until([&] { return rewards->loads > 0; }, 10)) << "no video was asked for";
        // The bridge values are compared only once a video was requested.
        EXPECT_EQ(Bridge::Flag, eBridgeFlag::FLAG_AD_RELIVE);
        EXPECT_EQ(Bridge::ADSceneType, kReviveAd);
    }
    std::vector<std::string> EventNames() const
    {
        std::vector<std::string> out;
        for (auto& e : analytics->events)
            if (e.name.rfind("#end_", 0) == 0)
                out.push_back(e.name);
        return out;
    }

    servertest::ServerProcess server;
    testkit::TempDir work;
    storyc::CompiledStory compiled;
    std::string filesCache;
    LogicMainMenu* menu = nullptr;
    LogicRead* read = nullptr;
    UIRead* view = nullptr;
    UIOption* option = nullptr;
    UIFinish* finish = nullptr;
    ShownRecorder* recorder = nullptr;
    NativeSide* native = nullptr;
    testkit::Catcher<UIBase>* screens = nullptr;
    testkit::Catcher<LogicBase>* logic = nullptr;
    // Shared with the static slots, so the records stay readable after TearDown() empties those.
    std::shared_ptr<RecordingAnalytics> analytics;
    std::shared_ptr<LocalRewardSdk> rewards;
};

} // namespace storye2e
