/*
 * Builds a complete save-slot screen for each test and gives the tests short helpers to drive it.
 * A test queues server answers with Script, opens the panel with Open, taps, and then reads the
 * results in two places: requests through Seen and Decrypted, messages through the two catchers.
 * An answer has to be queued before the action that asks for it, because a command without one
 * gets a plain success. The queue is shared with the server's handler, so both sides take the same
 * mutex. SetUp changes process-wide state (settings, configuration, bridge, advertisement
 * service), which TearDown puts back.
 */
#pragma once
// The slot panel and its logic on a headless bus with the UI installed, the
// naming panel, the request executor, a scripted game server on loopback
// and an advertisement service that rewards every video it shows.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "companions/name/UIInputName.h"
#include "companions/store/LogicStoreNew.h"
#include "companions/store/UIStoreNew.h"
#include "engine/json/Json.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/media/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UISystem.h"
#include "framework/LogicBaseThread.h"
#include "framework/Prefabs.h"
#include "framework/ResMsgRecords.h"
#include "framework/StoryMsgRecords.h"
#include "net/AnswerRecords.h"
#include "net/payload/AesEncryptUtil.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgePC.h"
#include "platform/GroMoreAdUtils.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "story/ReadingRecords.h"
#include "tests/net/NetFixture.h"
#include "tests/startup/update/UpdateFixture.h"

namespace storetest {

// Plays every video to its reward at once, as a viewer who watches it through.
class RewardingAd : public RewardVideoAd {
public:
    RewardAdPlayListener play;
    void SetRewardAdInteractionListener(RewardAdPlayListener listener) override { play = std::move(listener); }
    // Runs the whole show inside this one call, in the order show, reward, close. A listener may
    // leave a callback unset, so each is tested before it is called.
    void ShowRewardAd() override
    {
        ++shows;
        if (play.onAdShow)
            play.onAdShow();
        RewardArrived reward;
        reward.valid = true;
        if (play.onRewardArrived)
            play.onRewardArrived(reward);
        if (play.onAdClose)
            play.onAdClose();
    }
    int shows = 0;
};

class RewardingSdk : public RewardVideoSdk {
public:
    // One ad serves each load, so a listener set for a later show replaces the earlier one.
    std::shared_ptr<RewardingAd> ad = std::make_shared<RewardingAd>();
    std::vector<std::string> placements;
    // Reports loaded and then cached before returning, so a caller gets both callbacks while still
    // inside its own load call. The recorded slot id lets a test check which placement was asked
    // for.
    void LoadRewardVideoAd(const RewardAdSlot& slot, RewardAdLoadListener listener) override
    {
        placements.push_back(slot.codeId);
        listener.onRewardVideoAdLoad(ad);
        listener.onRewardVideoCached(ad);
    }
};

// Answers background loads with a plain picture of the colour named by the file.
class PictureLoader : public ResBase {
public:
    std::vector<std::string> asked;
    void Start() override
    {
        MsgIds = { ChannelRes::GetSingleFiles };
        RegistMsg(MsgIds);
    }
    // Messages of another type, without a callback or for something other than a texture are
    // dropped before they are recorded, so `asked` holds only the picture paths that got an
    // answer.
    void AnalysisMsg(MsgBase& msg) override
    {
        auto* load = msg.TryAs<MsgResSingleFileInfo>();
        if (!load || !load->SingleResCallBack || load->FileType != eFileType::Texture)
            return;
        asked.push_back(load->ReqInfo.second);
        // "bg/night.png" gives a dark blue picture and "bg/study.png" a brown one; the screenshot
        // test relies on the brown one having more red than blue.
        engine::Color fill = load->ReqInfo.second.find("night") != std::string::npos ? engine::Color { 0.1f, 0.15f, 0.4f, 1 }
                                                                                       : engine::Color { 0.55f, 0.35f, 0.2f, 1 };
        load->SingleResCallBack({ load->ReqInfo.first, ResObject(engine::Texture::Create(64, 36, fill)) });
    }
};

// `data` goes in as raw JSON, so it must already be valid: Ok("[]") gives
// {"code":1,"msg":"","data":[]}.
inline std::string Ok(const std::string& data) { return R"({"code":1,"msg":"","data":)" + data + "}"; }
// The message is not escaped, so a quote or backslash in it would break the JSON. The answer has
// no data field at all.
inline std::string Fail(const std::string& msg) { return R"({"code":0,"msg":")" + msg + R"("})"; }

// A storeid of 0 makes an empty slot: it has no time, chapter or line, and `bg` and `cont` are
// ignored. Slot(1, 31) is a filled one with a time ending in 21:01 and conid 11.
inline JStoreinfo Slot(int index, int storeid, std::string title = "", std::string bg = "", std::string cont = "")
{
    JStoreinfo s;
    s.index = index;
    s.storeid = storeid;
    s.title = std::move(title);
    // The minute is "0" plus the index, so only indexes 0 to 9 give a well-formed time.
    s.fatime = storeid > 0 ? "2026-12-24 21:0" + std::to_string(index) : "";
    if (storeid > 0) {
        s.chapterid = 1;
        s.conid = 10 + index;
        s.coninfo.conid = s.conid;
        s.coninfo.cont = std::move(cont);
        s.coninfo.bginfo.bgfile = std::move(bg);
    }
    return s;
}

class StoreTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        engine::UISystem::Instance().Install();
        engine::UISystem::Instance().SetScreenSize(1920, 1080);
        canvasNode = engine::Node::Create("Canvas");
        canvasNode->AddComponent<engine::Canvas>();
#ifdef DS_UI_ASSETS
        engine::BuiltinPictures::SetAssetsFolder(DS_UI_ASSETS);
#endif
        engine::Tweens::Setup({});
        // Starts from an empty configuration, so chapter 1 is the only one the story knows. A load
        // that answers with another chapter can then be refused.
        GlobalGameConfig::Instance().Reset();
        JChapterinfo chapter;
        chapter.chapterid = 1;
        chapter.confile = "c1.json";
        GlobalGameConfig::Instance().mResData.chapter.push_back(chapter);
        // Kept before anything is changed, because Apply replaces the settings for the whole
        // process.
        mSettingsBefore = AppSettings::Current();
        AppSettings settings = mSettingsBefore;
        settings.ads.store = "100000004";
        settings.payloadKey = kPayloadKey;
        settings.Apply();

        server.On([this](const httplib::Request& req, httplib::Response& res) {
            std::string cmd = req.get_param_value("cmd");
            // httplib calls this on its own threads while the test may be queueing answers.
            std::lock_guard lock(mMutex);
            std::string body = Ok("{}");
            if (auto it = mScript.find(cmd); it != mScript.end() && !it->second.empty()) {
                body = it->second.front();
                // With answers A and B queued, the first request gets A and removes it; the second
                // and later ones get B, which stays.
                if (it->second.size() > 1)
                    it->second.erase(it->second.begin());
            }
            res.set_content(body, "application/json");
        });

        Bridge::ResetState();
        Bridge::mBridge = std::make_unique<BridgePC>();
        centerNode->AddComponent<LogicBaseThread>();
        engine::Node::Create("Bridge", centerNode)->AddComponent<BridgeDwpo>();
        engine::Node::Create("GroMoreAdUtils", centerNode)->AddComponent<GroMoreAdUtils>();
        sdk = std::make_shared<RewardingSdk>();
        GroMoreAdUtils::Sdk = sdk;
        loader = engine::Node::Create("Loader", centerNode)->AddComponent<PictureLoader>();

        UIStoreNew::RegisterDefaultPrefab();
        UIInputName::RegisterDefaultPrefab();
        panel = Prefabs::Instantiate(UIStoreNew::PREFAB, canvasNode)->GetComponent<UIStoreNew>();
        logic = engine::Node::Create("LogicStoreNew")->AddComponent<LogicStoreNew>();
        // Panel and logic refer to each other, so both links are set before StartComponents runs
        // their start code.
        logic->mUI = panel;
        panel->mLogic = logic;
        naming = Prefabs::Instantiate(UIInputName::PREFAB, canvasNode)->GetComponent<UIInputName>();
        ui = engine::Node::Create("Screens")->AddComponent<testkit::Catcher<UIShowBase>>(std::vector<uint16_t> {
            ChannelUI::UIShowDialogSure, ChannelUI::UIShowToast, ChannelUI::UIShowInputName, ChannelUI::UIShowRead,
            ChannelUI::UIShowOption, ChannelUI::UIEndOptionSelect, ChannelUI::UIStopAsk, ChannelUI::UIShowStore,
            ChannelUI::UISystemState, ChannelUI::UIFinishState });
        reading = engine::Node::Create("Reading")->AddComponent<testkit::Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::ShowRead });
        StartComponents();
        RunFrames(1);
    }
    // The values reset here are static or global and outlive the fixture; left alone, the test's
    // placement, key and chapter would carry over into the next test.
    void TearDown() override
    {
        NetTest::TearDown();
        GroMoreAdUtils::Sdk.reset();
        Bridge::ResetState();
        GlobalGameConfig::Instance().Reset();
        mSettingsBefore.Apply();
    }

    // Answers of one command, in order; the last one repeats.
    void Script(int cmd, std::vector<std::string> bodies)
    {
        std::lock_guard lock(mMutex);
        // Replaces the whole queue, so answers left over from an earlier call for the same command
        // are gone.
        mScript[std::to_string(cmd)] = std::move(bodies);
    }
    static std::string List(const std::vector<JStoreinfo>& slots) { return Ok(engine::json::Write(slots)); }
    std::vector<testkit::ScriptedServer::Seen> Seen(int cmd) const
    {
        std::vector<testkit::ScriptedServer::Seen> out;
        for (auto& s : server.Requests())
            if (s.Param("cmd") == std::to_string(cmd))
                out.push_back(s);
        return out;
    }
    // Decrypts one request parameter and parses it as T. A failure is recorded without stopping
    // the test, and a default T comes back, so field checks that follow may fail as well.
    template <class T>
    T Decrypted(const testkit::ScriptedServer::Seen& seen, const char* param) const
    {
        auto plain = AesEncryptUtil::Decrypt(seen.Param(param));
        EXPECT_TRUE(plain) << plain.Error();
        auto record = engine::json::Parse<T>(plain ? plain.Value() : "{}");
        EXPECT_TRUE(record) << record.Error();
        return record ? record.Value() : T {};
    }
    // ASSERT_TRUE leaves only this helper: after a timeout the test is marked failed but its next
    // line still runs.
    void Settle() { ASSERT_TRUE(RunUntilIdle()); }

    // Opens the panel as the menus do, and waits for the list.
    void Open(eStoreType type, JReqStoreInfo place = {}, JConInfo node = {})
    {
        // `place` and `node` stay at their defaults when loading, since only saving needs a
        // position in the story.
        auto msg = std::make_shared<MsgUIStore>();
        msg->Type = static_cast<int>(type);
        msg->Storeinfo = std::move(place);
        msg->ConInfo = std::move(node);
        sender->SendMsg(msg);
        Settle();
        RunFrames(2);
    }
    static JReqStoreInfo Place()
    {
        JReqStoreInfo place;
        place.novelid = 3782;
        place.chapterid = 1;
        place.conid = 12;
        place.conindex = 2;
        place.branchid = 0;
        place.bgid = 5;
        place.skyid = 4;
        // Without its markup this line begins with the eight characters that the naming panel
        // offers as a name.
        place.cont = "{big}窗外{/big}的灯一盏一盏地灭了";
        return place;
    }

    void Tap(engine::Node* n)
    {
        // The tap goes to a screen position and not to the node, so the layout must be current
        // before the centre is worked out.
        engine::UISystem::Instance().UpdateLayout();
        engine::EventSystem::Instance().InjectTap(engine::UISystem::Instance().ScreenCenterOf(n));
        RunFrames(1);
    }
    // Taps the list item at `position`, past the items' click guard.
    void TapItem(int position)
    {
        RunFor(1.1);
        // Looked up after the wait, because frames run during it and may change which item stands
        // at this position.
        StoreItemHelper* item = panel->ItemAt(position);
        ASSERT_NE(item, nullptr) << "item " << position << " is not in view";
        Tap(item->GetNode());
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : ui->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    std::vector<MsgUIDialog*> Dialogs() const
    {
        std::vector<MsgUIDialog*> out;
        // Messages that hide a dialog are skipped, so the size counts the showings and back() is
        // the latest one.
        for (auto* d : ui->All<MsgUIDialog>(ChannelUI::UIShowDialogSure))
            if (d->Show)
                out.push_back(d);
        return out;
    }
    int CountOf(uint16_t id) const
    {
        int n = 0;
        for (auto& m : ui->got)
            n += m->MsgId == id;
        return n;
    }
    std::string LastToast() const { return Toasts().empty() ? std::string() : Toasts().back(); }
    // The naming panel's sure button, past its click guard.
    void Name(const std::string& name)
    {
        // SetText replaces the suggested name. The panel must already be open, and the save's
        // answer has been handled when this returns.
        naming->mIFInput->SetText(name);
        RunFor(1.1);
        Tap(naming->mBtnSure->GetNode());
        Settle();
        RunFrames(1);
    }

    // These raw pointers are never deleted here; only `sdk` is held by ownership, shared with
    // GroMoreAdUtils::Sdk.
    engine::Node* canvasNode = nullptr;
    UIStoreNew* panel = nullptr;
    LogicStoreNew* logic = nullptr;
    UIInputName* naming = nullptr;
    PictureLoader* loader = nullptr;
    std::shared_ptr<RewardingSdk> sdk;
    testkit::Catcher<UIShowBase>* ui = nullptr;
    testkit::Catcher<LogicBase>* reading = nullptr;

private:
    std::mutex mMutex;
    std::map<std::string, std::vector<std::string>> mScript;
    AppSettings mSettingsBefore;
};

} // namespace storetest
