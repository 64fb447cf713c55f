#pragma once
// The ending screen on a headless bus with the UI, the request executor
// against a scripted server answering by command number, the bridge with a
// recording desktop platform, the analytics events kept, and catchers for
// what the screen sends.
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "companions/finish/UIFinish.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/platform/Preferences.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UISystem.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgePC.h"
#include "platform/DwpoUmengAna.h"
#include "platform/GroMoreAdUtils.h"
#include "framework/LogicBaseThread.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "tests/net/NetFixture.h"
#include "tests/startup/update/UpdateFixture.h"

namespace finishtest {

// Notes down calls instead of carrying them out. A group entry is the key and the uid with a space
// between, so with this fixture's values it reads "group-key 7".
class RecordingPlatform : public BridgePC {
public:
    std::vector<std::string> ads;
    std::vector<std::string> groups;
    void showAD(const std::string& sceneType) override { ads.push_back(sceneType); }
    void joinQQGroup(const std::string& key, const std::string& uid) override { groups.push_back(key + " " + uid); }
};

// A video service the test plays: it keeps the video asked for and plays it
// to its reward, or closes it early, when told.
class ScriptedAd : public RewardVideoAd {
public:
    // Empty until the listener is set. Each callback is tested before use, so a listener may leave
    // some of them out.
    RewardAdPlayListener play;
    void SetRewardAdInteractionListener(RewardAdPlayListener listener) override { play = std::move(listener); }
    // Reports only that the video is on screen. Reward and closing wait for ScriptedSdk::Finish.
    void ShowRewardAd() override
    {
        if (play.onAdShow)
            play.onAdShow();
    }
};
class ScriptedSdk : public RewardVideoSdk {
public:
    int loads = 0;
    std::shared_ptr<ScriptedAd> ad;
    // Loads at once: both callbacks run before this returns, loaded first and cached second. They
    // are called unchecked, so the listener must have set both. Another load replaces the video,
    // and Finish then acts on the newer one.
    void LoadRewardVideoAd(const RewardAdSlot&, RewardAdLoadListener listener) override
    {
        ++loads;
        ad = std::make_shared<ScriptedAd>();
        listener.onRewardVideoAdLoad(ad);
        listener.onRewardVideoCached(ad);
    }
    // Ends the current video, with the reward reported before the closing, or with the closing
    // alone if it was left early. Without a video it does nothing, so a second call in a row has
    // no effect.
    void Finish(bool rewarded)
    {
        if (!ad)
            return;
        if (rewarded && ad->play.onRewardArrived) {
            RewardArrived r;
            r.valid = true;
            ad->play.onRewardArrived(r);
        }
        if (ad->play.onAdClose)
            ad->play.onAdClose();
        ad.reset();
    }
};

// Sends what the reading controller and the bridge's native side would.
class Sender : public ResBase { };

// One analytics event as it was sent, name and values.
struct Event {
    std::string name;
    DwpoUmengAna::Values values;
};

// Appends events to a list it doesn't own. The pointer must be set before the first event, as it
// is used unchecked.
class RecordingAnalytics : public AnalyticsSdk {
public:
    std::vector<Event>* events = nullptr;
    void Init(const std::string&, const std::string&, const std::string&) override { }
    void TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) override
    {
        events->push_back({ name, values });
    }
    void SetUser(const std::string&, const std::string&) override { }
    void ClearUser() override { }
};

class FinishTest : public testkit::NetTest {
protected:
    static constexpr const char* kReviveAd = "900000001";
    static constexpr int kUid = 7;

    void SetUp() override
    {
        // Runs first because the server and the centre node used below come from the base class.
        NetTest::SetUp();
        engine::UISystem::Instance().Install();
        engine::UISystem::Instance().SetScreenSize(1920, 1080);
        canvasNode = engine::Node::Create("Canvas");
        canvasNode->AddComponent<engine::Canvas>();
        engine::BuiltinPictures::SetAssetsFolder((std::filesystem::current_path() / "assets").string());
        engine::Tweens::Setup({});
        // The preferences live in a temporary folder, so nothing recorded by one test reaches the
        // next or the user's own settings.
        ASSERT_TRUE(engine::Preferences::Instance().Open(prefsDir.File("prefs.json")).Ok());

        // The configuration is a single global object, so whatever an earlier test left is cleared
        // before this one fills it.
        GlobalGameConfig::Instance().Reset();
        JUserInfo user;
        user.uid = kUid;
        user.username = "reader";
        GlobalGameConfig::Instance().mConfigData.UserInfo = user;
        ConfigInfo config;
        config.qqgroup = "123456";
        config.qqgroupkey = "group-key";
        GlobalGameConfig::Instance().mConfigData.config = config;
        AppSettings settings;
        settings.payloadKey = kPayloadKey;
        settings.ads.dead = kReviveAd;
        // Called once the key and the advertisement id are filled in, since this is what puts the
        // settings into force.
        settings.Apply();
        auto analytics = std::make_shared<RecordingAnalytics>();
        analytics->events = &events;
        DwpoUmengAna::Sdk = analytics;

        Bridge::ResetState();
        auto p = std::make_unique<RecordingPlatform>();
        // The plain pointer is taken before ownership moves to the bridge. It is good only until
        // the bridge lets the platform go, so tests must not use it after TearDown.
        platform = p.get();
        Bridge::mBridge = std::move(p);
        centerNode->AddComponent<LogicBaseThread>();
        engine::Node::Create("Bridge")->AddComponent<BridgeDwpo>();
        engine::Node::Create("GroMoreAdUtils")->AddComponent<GroMoreAdUtils>();
        videos = std::make_shared<ScriptedSdk>();
        GroMoreAdUtils::Sdk = videos;

        // The prefab has to be registered before it can be created by name on the next line.
        UIFinish::RegisterDefaultPrefab();
        panel = Prefabs::Instantiate(UIFinish::PREFAB, canvasNode)->GetComponent<UIFinish>();
        // Only the channels listed here are kept. A test for another message has to add its
        // channel first.
        ui = engine::Node::Create("UICatcher")->AddComponent<testkit::Catcher<UIBase>>(std::vector<uint16_t> {
            ChannelUI::UIShowToast, ChannelUI::UIShowDialogSure, ChannelUI::UIShowRead, ChannelUI::UIShowStore,
            ChannelUI::UIShowMaker });
        logic = engine::Node::Create("LogicCatcher")->AddComponent<testkit::Catcher<LogicBase>>(
            std::vector<uint16_t> { ChannelLogic::ShowReadWithRevive, ChannelLogic::MenuShow });
        source = engine::Node::Create("Source")->AddComponent<Sender>();

        server.On([this](const httplib::Request& req, httplib::Response& res) {
            // A command without a scripted answer succeeds with empty data, so a test scripts only
            // what it cares about.
            std::string body = R"({"code":1,"msg":"","data":{}})";
            {
                std::lock_guard lock(mAnswersMutex);
                auto it = mAnswers.find(req.get_param_value("cmd"));
                if (it != mAnswers.end() && !it->second.empty()) {
                    body = it->second.front();
                    // The last body is never removed and so repeats: with A and B queued, three
                    // requests get A, B and B.
                    if (it->second.size() > 1)
                        it->second.pop_front();
                }
            }
            res.set_content(body, "application/json");
        });
        StartComponents();
    }
    void TearDown() override
    {
        // The recorder writes into this fixture's events, so it must be out of the global slot
        // before the fixture is destroyed.
        DwpoUmengAna::Sdk.reset();
        GroMoreAdUtils::Sdk.reset();
        Bridge::ResetState();
        GlobalGameConfig::Instance().Reset();
        engine::Preferences::Instance().Close();
        NetTest::TearDown();
    }

    // Answers of one command, in turn; the last one repeats.
    void Answer(int cmd, std::vector<std::string> bodies)
    {
        std::lock_guard lock(mAnswersMutex);
        // Replaces whatever was queued for the command. An empty list brings back the default
        // answer.
        mAnswers[std::to_string(cmd)] = std::deque<std::string>(bodies.begin(), bodies.end());
    }
    // The requests with this command number, in the order the server saw them.
    std::vector<testkit::ScriptedServer::Seen> Requests(int cmd) const
    {
        std::vector<testkit::ScriptedServer::Seen> out;
        for (auto& seen : server.Requests())
            if (seen.Param("cmd") == std::to_string(cmd))
                out.push_back(seen);
        return out;
    }
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (auto& seen : server.Requests())
            out.push_back(seen.Param("cmd"));
        return out;
    }
    // Waits until no work is left, then gives the panel two frames to act on the answers. A failed
    // assertion here ends only this helper; the test itself runs on.
    void Settle()
    {
        ASSERT_TRUE(RunUntilIdle());
        RunFrames(2);
    }

    void ShowFinish(MsgUIFinish msg) { source->SendMsg(msg); RunFrames(1); }
    // The message of a failed chapter: chapter 12, the one kReread returns to, while kRevived
    // leads back to chapter 11.
    static MsgUIFinish Failure(int type = 4)
    {
        MsgUIFinish msg;
        msg.IsFinish = false;
        msg.Type = type;
        msg.ChapterID = 12;
        msg.BranchID = 3;
        msg.Title = "你倒在了钟声里";
        return msg;
    }
    // The message of a real ending, where FinishType is set as well as Type.
    static MsgUIFinish Ending(int finishType, int type = 0)
    {
        MsgUIFinish msg;
        msg.IsFinish = true;
        msg.FinishType = finishType;
        msg.Type = type;
        msg.ChapterID = 20;
        msg.BranchID = 4;
        msg.Title = "第十三声";
        return msg;
    }
    // The video asked for plays to its reward, or is closed before it.
    void PlayVideo(bool rewarded)
    {
        // Two frames let a click become a loaded video, and two more let its result reach the
        // panel. If no video was asked for, nothing happens and nothing fails, so a test that
        // depends on it should look at videos->loads.
        RunFrames(2);
        videos->Finish(rewarded);
        RunFrames(2);
    }
    // The bridge's native side reporting an advertisement's status.
    void AdStatus(eADStatus status)
    {
        // Sends the status as a message on the bus, past ScriptedSdk, so a test can report states
        // that no scripted video produces.
        PADInfo info;
        info.code = 1;
        info.status = static_cast<int>(status);
        source->SendMsg(MsgData<PADInfo>(ChannelRes::ShowAdStatus, info));
        RunFrames(1);
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : ui->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }

    // Answers to script with. This one asks for an advertisement and nothing has been bought; the
    // next asks for a share instead.
    static constexpr const char* kGated = R"({"code":1,"msg":"","data":{"payinfo":{"showshare":0,"showad":1,"isbuy":0}}})";
    static constexpr const char* kShareOnly = R"({"code":1,"msg":"","data":{"payinfo":{"showshare":1,"showad":0,"isbuy":0}}})";
    static constexpr const char* kRevived
        = R"({"code":1,"msg":"","data":{"chapterinfo":{"chapterid":11,"title":"钟室"},"showinfo":{"conid":1105},"payinfo":{"showshare":0,"showad":0,"isbuy":1}}})";
    static constexpr const char* kReread = R"({"code":1,"msg":"","data":{"chapterinfo":{"chapterid":12,"title":"雾中"},"showinfo":{"conid":0}}})";

    testkit::TempDir prefsDir;
    engine::Node* canvasNode = nullptr;
    UIFinish* panel = nullptr;
    RecordingPlatform* platform = nullptr;
    std::shared_ptr<ScriptedSdk> videos;
    testkit::Catcher<UIBase>* ui = nullptr;
    testkit::Catcher<LogicBase>* logic = nullptr;
    Sender* source = nullptr;
    std::vector<Event> events;

private:
    // Guards mAnswers, which the test fills while the server callback reads it on another thread.
    std::mutex mAnswersMutex;
    std::map<std::string, std::deque<std::string>> mAnswers;
};

} // namespace finishtest
