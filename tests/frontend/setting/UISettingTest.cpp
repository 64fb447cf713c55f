// The settings panel, the system menu, the guides and the credits page on a
// headless bus with the UI and a scripted server.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/media/BuiltinPictures.h"
#include "engine/platform/Preferences.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "engine/ui/UISystem.h"
#include "framework/LogicBaseThread.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UITitleBase.h"
#include "frontend/AudioRecords.h"
#include "frontend/setting/UIGuide.h"
#include "frontend/setting/UIMaker.h"
#include "frontend/setting/UISetting.h"
#include "frontend/setting/UISystemM.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgePC.h"
#include "platform/DwpoUmengAna.h"
#include "platform/share/UIShare.h"
#include "reading/TypewriterText.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "story/Constant.h"
#include "story/GamePrefs.h"
#include "tests/net/NetFixture.h"
#include "tests/startup/update/UpdateFixture.h"

namespace {

// A null button counts as hidden instead of crashing. ActiveSelf reads the button's own switch, so
// a hidden parent does not change the answer; groups such as mStoreGroup are checked separately.
bool Shown(engine::Button* b) { return b && b->GetNode()->ActiveSelf(); }

// A desktop platform that counts the account calls. deleteAccount still runs BridgePC's version
// after counting, while logout and accoutManager stop at the counter, so whatever else a test sees
// after those two was done by the caller.
class RecordingPlatform : public BridgePC {
public:
    int deletes = 0, logouts = 0, managers = 0;
    void deleteAccount() override
    {
        ++deletes;
        BridgePC::deleteAccount();
    }
    void logout() override { ++logouts; }
    void accoutManager() override { ++managers; }
    std::string getVersionCode() override { return "9"; }
};

// Keeps the event names in the order they were tracked and drops their parameters. Comparing the
// whole list therefore also catches an event that was sent twice.
class RecordingAnalytics : public AnalyticsSdk {
public:
    std::vector<std::string> names;
    void Init(const std::string&, const std::string&, const std::string&) override { }
    void TrackEvent(const std::string& name, const std::map<std::string, std::string>&) override { names.push_back(name); }
    void SetUser(const std::string&, const std::string&) override { }
    void ClearUser() override { }
};

class Sender : public LogicBase { };

// Puts the settings, system menu, guide and credits on one canvas, with catchers for the messages
// they send and a server that answers by cmd. A test opens a panel by message, calls a handler or
// a dialog's callback, and lets frames run before it reads the catchers.
class SettingTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        engine::UISystem::Instance().Install();
        engine::UISystem::Instance().SetScreenSize(1920, 1080);
        canvasNode = engine::Node::Create("Canvas");
        canvasNode->AddComponent<engine::Canvas>();
        engine::BuiltinPictures::SetAssetsFolder((std::filesystem::current_path() / "assets").string());
        engine::Tweens::Setup({});
        ASSERT_TRUE(engine::Preferences::Instance().Open(prefsDir.File("prefs.json")).Ok());
        GlobalGameConfig::Instance().Reset();
        // Login and config follow Reset, which could otherwise wipe them again.
        Login();
        ConfigInfo config;
        config.qqgroup = "123456";
        config.qqgroupkey = "group-key";
        GlobalGameConfig::Instance().mConfigData.config = config;
        // Together with the platform's version code "9" this gives the start of the label
        // V1.2.0-9-0-0.
        NetEnvironment::Instance().VersionName = [] { return std::string("1.2.0"); };
        Bridge::ResetState();
        auto p = std::make_unique<RecordingPlatform>();
        // Bridge::mBridge takes ownership in the next line, so the raw pointer is fetched first.
        // It serves for reading the counters until TearDown resets the bridge.
        platform = p.get();
        Bridge::mBridge = std::move(p);
        centerNode->AddComponent<LogicBaseThread>();
        engine::Node::Create("Bridge")->AddComponent<BridgeDwpo>();
        analytics = std::make_shared<RecordingAnalytics>();
        DwpoUmengAna::Sdk = analytics;

        UISetting::RegisterDefaultPrefab();
        UISystemM::RegisterDefaultPrefab();
        UIGuide::RegisterDefaultPrefab();
        UIMaker::RegisterDefaultPrefab();
        setting = Prefabs::Instantiate(UISetting::PREFAB, canvasNode)->GetComponent<UISetting>();
        system = Prefabs::Instantiate(UISystemM::PREFAB, canvasNode)->GetComponent<UISystemM>();
        guide = Prefabs::Instantiate(UIGuide::PREFAB, canvasNode)->GetComponent<UIGuide>();
        maker = Prefabs::Instantiate(UIMaker::PREFAB, canvasNode)->GetComponent<UIMaker>();
        // Each catcher is given the channels it listens to. A test that waits for another kind of
        // message needs its channel added here first.
        ui = engine::Node::Create("UICatcher")->AddComponent<testkit::Catcher<UIBase>>(std::vector<uint16_t> {
            ChannelUI::UIShowToast, ChannelUI::UIShowDialogSure, ChannelUI::UIShowRead, ChannelUI::UIShowStore,
            ChannelUI::UIFinishState });
        logic = engine::Node::Create("LogicCatcher")->AddComponent<testkit::Catcher<LogicBase>>(
            std::vector<uint16_t> { ChannelLogic::MenuShow, ChannelLogic::ShowReadWithEgg });
        audio = engine::Node::Create("AudioCatcher")->AddComponent<testkit::Catcher<AudioBase>>(
            std::vector<uint16_t> { ChannelAudio::ChangeVolumn });
        source = engine::Node::Create("Source")->AddComponent<Sender>();
        // A cmd without a scripted answer gets code 1 and empty data, which counts as success, so
        // a test scripts only the answers that differ.
        server.On([this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mMutex);
            auto it = mAnswers.find(req.get_param_value("cmd"));
            res.set_content(it == mAnswers.end() ? R"({"code":1,"msg":"","data":{}})" : it->second, "application/json");
        });
        // Comes last, so the components start with the login, the config, the platform and the
        // catchers already in place.
        StartComponents();
    }
    // Puts back the static state that tests change. NowMs is among it because the guide test
    // points it at a clock of its own.
    void TearDown() override
    {
        DwpoUmengAna::Sdk.reset();
        Bridge::ResetState();
        GlobalGameConfig::Instance().Reset();
        engine::Preferences::Instance().Close();
        UIGuide::NowMs = nullptr;
        NetTest::TearDown();
    }
    // Writes the user straight into the config without asking the server. The uid 42 is what the
    // copy test later finds on the clipboard.
    static void Login()
    {
        JUserInfo user;
        user.uid = 42;
        user.username = "reader";
        GlobalGameConfig::Instance().mConfigData.UserInfo = user;
    }
    // Replaces any earlier answer for the cmd and stays in force until the test ends, so it has to
    // be called before the step that sends the request.
    void Answer(int cmd, std::string body)
    {
        std::lock_guard lock(mMutex);
        mAnswers[std::to_string(cmd)] = std::move(body);
    }
    // Opens the settings as if from the main menu (0), from reading (1) or from the volume button
    // (2). The conid 1201 goes along each time and is expected again in the message to the store
    // panel. The one frame lets the panel receive the message.
    void Open(int intoType)
    {
        MsgSetting msg;
        msg.IntoType = intoType;
        msg.StoreInfo.chapterid = 12;
        msg.StoreInfo.conid = 1201;
        msg.ConInfo.conid = 1201;
        source->SendMsg(msg);
        RunFrames(1);
    }
    // Lists the dialogs since the catcher was last cleared, oldest first: [1] is the second
    // question and back() the newest.
    std::vector<MsgUIDialog*> Dialogs() const { return ui->All<MsgUIDialog>(ChannelUI::UIShowDialogSure); }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : ui->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    // Counts what has reached the server during the whole test, whatever it answered. The
    // comparison adds 1 for a match and 0 otherwise.
    size_t Requests(int cmd) const
    {
        size_t n = 0;
        for (auto& seen : server.Requests())
            n += seen.Param("cmd") == std::to_string(cmd);
        return n;
    }

    testkit::TempDir prefsDir;
    engine::Node* canvasNode = nullptr;
    RecordingPlatform* platform = nullptr;
    std::shared_ptr<RecordingAnalytics> analytics;
    UISetting* setting = nullptr;
    UISystemM* system = nullptr;
    UIGuide* guide = nullptr;
    UIMaker* maker = nullptr;
    testkit::Catcher<UIBase>* ui = nullptr;
    testkit::Catcher<LogicBase>* logic = nullptr;
    testkit::Catcher<AudioBase>* audio = nullptr;
    Sender* source = nullptr;

private:
    // The server calls its handler on a thread of its own while the test writes the answers, so
    // both sides take this lock.
    std::mutex mMutex;
    std::map<std::string, std::string> mAnswers;
};

TEST_F(SettingTest, TheButtonsAndFrameFollowWhereTheSettingsWereOpened)
{
    struct Case {
        const char* where;
        int intoType;
        bool loggedIn;
        bool store, home, logout, del;
        float height;
    };
    // Logging in brings the logout and delete buttons, but only in the main menu. Reading brings
    // save, load and home instead. The volume button's version drops the store group, and its
    // frame shrinks from 525 to 425.
    const Case cases[] = {
        { "main menu", 0, true, false, false, true, true, 525 },
        { "main menu, logged out", 0, false, false, false, false, false, 525 },
        { "reading", 1, true, true, true, false, false, 525 },
        { "volume button", 2, true, false, false, false, false, 425 },
    };
    // The panel is not closed between the cases, so every opening has to set each button anew,
    // whatever the last one left behind.
    for (const auto& c : cases) {
        if (c.loggedIn)
            Login();
        else
            GlobalGameConfig::Instance().mConfigData.UserInfo.reset();
        Open(c.intoType);
        EXPECT_TRUE(setting->ISDisplay()) << c.where;
        EXPECT_EQ(setting->mStoreGroup->ActiveSelf(), c.intoType != 2) << c.where;
        EXPECT_EQ(Shown(setting->mBtnSaveStore), c.store) << c.where;
        EXPECT_EQ(Shown(setting->mBtnReadStore), c.store) << c.where;
        EXPECT_EQ(Shown(setting->mBtnHome), c.home) << c.where;
        EXPECT_EQ(Shown(setting->mBtnLogout), c.logout) << c.where;
        EXPECT_EQ(Shown(setting->mBtnDelete), c.del) << c.where;
        EXPECT_FLOAT_EQ(setting->mParent->Rect().sizeDelta.y, c.height) << c.where;
        EXPECT_EQ(setting->mTVVersion->Text(), "V1.2.0-9-0-0") << c.where;
    }
    GlobalGameConfig::Instance().mConfigData.config->isandroidcheck = 1;
    Open(0);
    EXPECT_FALSE(Shown(setting->mBtnQQGroup)) << "the group is hidden while the store reviews the build";
    // On the desktop the group's page is a setting: no page, no button.
    GlobalGameConfig::Instance().mConfigData.config->isandroidcheck = 0;
    // The check flag is back at 0, so the page alone decides: an empty one hides the button, the
    // other shows it.
    for (const std::string page : { "", "https://qq.example/wpa/qunwpa" }) {
        BridgePC::QQGroupPage = page;
        Open(0);
        EXPECT_EQ(Shown(setting->mBtnQQGroup), !page.empty()) << "page \"" << page << "\"";
    }
    // The page is static and would otherwise still be set in the tests that run later.
    BridgePC::QQGroupPage.clear();
}

TEST_F(SettingTest, VolumesComeFromThePreferencesAndGoToThePlayers)
{
    // Stored volumes outside 0..1 are taken to the nearest end.
    engine::Preferences::Instance().SetFloat(Constant::SP_VOLUMN_MUSIC, 3.5f);
    engine::Preferences::Instance().SetFloat(Constant::SP_VOLUMN_SOUND, -1.0f);
    engine::Preferences::Instance().SetFloat(Constant::SP_VOLUMN_VOICE, 0.25f);
    // The sliders are filled from the preferences on opening, so the values had to be stored
    // first: 3.5 shows as 1, -1 as 0, and 0.25 stays as it is.
    Open(1);
    EXPECT_FLOAT_EQ(setting->mSLMusic->Value(), 1.0f);
    EXPECT_FLOAT_EQ(setting->mSLSound->Value(), 0.0f);
    EXPECT_FLOAT_EQ(setting->mSLVoice->Value(), 0.25f);
    // Filling a slider must not pass for the reader moving it, or each opening would send volume
    // messages.
    EXPECT_TRUE(audio->got.empty()) << "opening changes no volume";

    // Voice is moved before music, so the order and the Type of the two messages show that each
    // slider is tied to its own player.
    setting->mSLVoice->SetValue(0.75f);
    setting->mSLMusic->SetValue(0.5f);
    RunFrames(1);
    auto changes = audio->All<MsgAudioVolumn>(ChannelAudio::ChangeVolumn);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FLOAT_EQ(changes[0]->data, 0.75f);
    EXPECT_EQ(changes[0]->Type, static_cast<int>(eAudioSetType::TYPE_VOICE));
    EXPECT_EQ(changes[1]->Type, static_cast<int>(eAudioSetType::TYPE_MUSIC));
    EXPECT_FLOAT_EQ(GamePrefs::GetVolume(Constant::SP_VOLUMN_VOICE), 0.75f);
    EXPECT_FLOAT_EQ(GamePrefs::GetVolume(Constant::SP_VOLUMN_MUSIC), 0.5f);
}

TEST_F(SettingTest, CopyingTheUserIdPutsItOnTheClipboardWithTheSuccessIcon)
{
    Open(0);
    setting->OnCopyUserIdClick();
    RunFrames(1);
    // The clipboard gets the bare id, while the toast wraps it in a sentence.
    EXPECT_EQ(engine::EventSystem::Instance().TextInputHost().GetClipboardText(), "42");
    auto toasts = ui->All<MsgUIToast>(ChannelUI::UIShowToast);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->Text, "已复制用户id：42");
    EXPECT_EQ(toasts[0]->IconType, static_cast<int>(eToastIconType::TYPE_RIGHT));
}

TEST_F(SettingTest, TheAccountIsDeletedOnlyAfterTheSecondConfirmation)
{
    Open(0);
    setting->OnDeleteClick();
    RunFrames(1);
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_NE(Dialogs()[0]->ShowText.find("当前为第1次确认"), std::string::npos);
    Dialogs()[0]->FunSure();
    // The first yes only starts a wait. 0.25 s falls short of the 0.3 s, and the next 0.1 s makes
    // 0.35 s, just past it.
    RunFor(0.25);
    EXPECT_EQ(Dialogs().size(), 1u) << "the second question waits 0.3 s";
    RunFor(0.1);
    ASSERT_EQ(Dialogs().size(), 2u);
    EXPECT_NE(Dialogs()[1]->ShowText.find("当前为第2次确认"), std::string::npos);
    // A request still on its way would be missed by the count, so the zero means something only
    // once everything is idle.
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Requests(10020), 0u) << "nothing is deleted before the second yes";

    Dialogs()[1]->FunSure();
    ASSERT_TRUE(RunUntilIdle());
    // The answer is in by now; these frames let its consequences through: the platform call, the
    // dropped login and the message that shows the menu.
    RunFrames(2);
    EXPECT_EQ(Requests(10020), 1u);
    EXPECT_EQ(platform->deletes, 1);
    EXPECT_FALSE(GlobalGameConfig::Instance().IsLogin()) << "the stored login went with the account";
    EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::MenuShow).size(), 1u);
}

TEST_F(SettingTest, ARefusedDeletionChangesNothingHere)
{
    Answer(10020, R"({"code":1010,"msg":"暂时无法删除"})");
    Open(0);
    setting->OnDeleteClick();
    RunFrames(1);
    Dialogs()[0]->FunSure();
    // Longer than the 0.3 s before the second question, so that Dialogs()[1] exists when it is
    // used below.
    RunFor(0.4);
    Dialogs()[1]->FunSure();
    ASSERT_TRUE(RunUntilIdle());
    RunFrames(2);
    // The server's msg is shown word for word. The platform must not be asked to delete, the login
    // stays and the panel remains open.
    EXPECT_EQ(Toasts(), std::vector<std::string> { "暂时无法删除" });
    EXPECT_EQ(platform->deletes, 0);
    EXPECT_TRUE(GlobalGameConfig::Instance().IsLogin());
    EXPECT_TRUE(setting->ISDisplay());
}

TEST_F(SettingTest, HomeSaveLoadAndLogout)
{
    Open(1);
    setting->OnHomeClick();
    RunFrames(1);
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0]->ShowText, "是否确定回到主界面？");
    EXPECT_TRUE(logic->All<MsgBase>(ChannelLogic::MenuShow).empty());
    Dialogs()[0]->FunSure();
    RunFrames(1);
    // Going home takes two messages: UIShowRead with Show false closes the reading panel, and
    // MenuShow brings up the main menu.
    auto reads = ui->All<MsgBaseUI>(ChannelUI::UIShowRead);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_FALSE(reads[0]->Show);
    EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::MenuShow).size(), 1u);
    EXPECT_EQ(analytics->names, std::vector<std::string> { "#goback_home" });
    // 0.4 s lies before the hide at half a second, and 0.9 s in all lies after it.
    RunFor(0.4);
    EXPECT_TRUE(setting->ISDisplay()) << "the panel goes half a second later";
    RunFor(0.5);
    EXPECT_FALSE(setting->ISDisplay());

    Open(1);
    setting->OnSaveStoreClick();
    RunFrames(1);
    auto stores = ui->All<MsgUIStore>(ChannelUI::UIShowStore);
    ASSERT_EQ(stores.size(), 1u);
    // Type 0 asks the store panel to save and type 1, further down, to load.
    EXPECT_EQ(stores[0]->Type, 0);
    EXPECT_EQ(stores[0]->Storeinfo.conid, 1201);
    RunFor(1.4);
    EXPECT_FALSE(setting->ISDisplay());
    Open(1);
    setting->OnReadStoreClick();
    RunFrames(1);
    // The message from saving is still in the list, so the one for loading is the last.
    EXPECT_EQ(ui->All<MsgUIStore>(ChannelUI::UIShowStore).back()->Type, 1);

    Open(0);
    setting->OnLogoutClick();
    RunFrames(1);
    EXPECT_EQ(platform->logouts, 1);
    // The recording platform's logout does nothing but count, so it was the settings panel that
    // dropped the stored login.
    EXPECT_FALSE(GlobalGameConfig::Instance().IsLogin());
}

TEST_F(SettingTest, TheSystemMenuOpensTheShortSettingsAndGoesHomeOnce)
{
    MsgSystemM msg;
    msg.StoreInfo.conid = 1201;
    source->SendMsg(msg);
    RunFrames(1);
    EXPECT_TRUE(system->ISDisplay());
    // The volume entry sends the reader to the same short settings as kind 2: no store group and a
    // frame of 425.
    system->OnVolumnClick();
    RunFrames(1);
    EXPECT_TRUE(setting->ISDisplay());
    EXPECT_FALSE(setting->mStoreGroup->ActiveSelf());
    EXPECT_FLOAT_EQ(setting->mParent->Rect().sizeDelta.y, 425);

    // Invoked through onClick rather than by calling the handler, so that the guard against double
    // taps takes part. Without it there would be two dialogs.
    system->mBtnHome->onClick.Invoke();
    system->mBtnHome->onClick.Invoke();
    RunFrames(1);
    ASSERT_EQ(Dialogs().size(), 1u) << "a second tap within a second is ignored";
    Dialogs()[0]->FunSure();
    RunFor(1.0);
    EXPECT_FALSE(system->ISDisplay());
    EXPECT_EQ(analytics->names, std::vector<std::string> { "#goback_home" });

    system->mTitlePanel->mRightAction();
    EXPECT_EQ(platform->managers, 1);
}

TEST_F(SettingTest, APanelOpenedWhileGoingHomeStaysOpen)
{
    // Going home hides the panel half a second later; the reader may open it
    // again from the main menu in that moment.
    struct Case {
        const char* name;
        std::function<void()> open;       // opens the panel in reading
        std::function<void()> home;       // confirms going home
        std::function<void()> reopen;     // opens it again from the menu
        std::function<bool()> displayed;
    };
    // The same story is told for both panels. Reading opens the settings as kind 1 and the menu
    // reopens them as kind 0, while the system menu gets the same message both times.
    const std::vector<Case> cases = {
        { "settings", [&] { Open(1); }, [&] { setting->OnHomeClick(); }, [&] { Open(0); },
            [&] { return setting->ISDisplay(); } },
        { "system menu", [&] { source->SendMsg(MsgSystemM()); RunFrames(1); }, [&] { system->OnHomeClick(); },
            [&] { source->SendMsg(MsgSystemM()); RunFrames(1); }, [&] { return system->ISDisplay(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the other panel's dialogs, so that back() is this round's question.
        ui->got.clear();
        c.open();
        c.home();
        RunFrames(1);
        ASSERT_FALSE(Dialogs().empty());
        Dialogs().back()->FunSure();
        // 0.2 s falls inside the half second before the hide. The 1.5 s after reopening run well
        // past it, so a hide that is not tied to its own opening would show up as a closed panel.
        RunFor(0.2);
        c.reopen();
        RunFor(1.5);
        EXPECT_TRUE(c.displayed()) << "the hide of the earlier opening left the new one alone";
        setting->Hide();
        system->Hide();
        // Lets both panels finish hiding, so that the next case starts with nothing open.
        RunFor(1.5);
    }
}

TEST_F(SettingTest, AGuideClosesOnlyAfterASecond)
{
    // Static, so the lambda can read it without a capture. The value is assigned separately, so a
    // repeated run of the test starts from the same time again.
    static int64_t now;
    now = 1'700'000'000'000;
    UIGuide::NowMs = [] { return now; };
    // Types 0 and 4 have texts of their own; 9 is no known guide and gets the fallback text, which
    // can still be tapped away.
    for (auto [type, text] : std::initializer_list<std::pair<int, std::string>> {
             { 0, "请选择<color=#DB0000>两个或以上的选项</color>，并注意<color=#DB0000>顺序排列</color>" },
             { 4, "请选择<color=#DB0000>两个或两个以上的线索进行推理</color>" },
             { 9, "未知类型，点击关闭" } }) {
        source->SendMsg(MsgData<eGuideType>(ChannelUI::UIShowGuide, static_cast<eGuideType>(type)));
        RunFrames(1);
        EXPECT_EQ(guide->mTVCont->Text(), text);
        // The guide's age is measured with NowMs, not with frame time, so the RunFor calls add
        // nothing to it. The first tap comes at 900 ms and is ignored; 200 ms more makes 1100 ms,
        // and the second tap closes the guide.
        now += 900;
        guide->OnCloseClick();
        RunFor(0.4);
        EXPECT_TRUE(guide->ISDisplay()) << "an early tap is ignored";
        now += 200;
        guide->OnCloseClick();
        RunFor(0.4);
        EXPECT_FALSE(guide->ISDisplay());
    }
}

TEST_F(SettingTest, TheCreditsAreTypedLineByLineIntoTheBonusChapter)
{
    // The four characters take three bytes each, so 12 bytes at 0.03 s make 0.36 s.
    EXPECT_DOUBLE_EQ(UIMaker::TypeSeconds("雾港钟声"), 12 * 0.03) << "UTF-8 bytes, whatever the platform";
    MsgMaker msg;
    msg.eggchapterinfo.chapterid = 77;
    source->SendMsg(msg);
    RunFrames(1);
    // The credits file comes through the loader; here its lines are given directly.
    maker->mLines = UIMaker::SplitLines("雾港钟声\n\n故事 · 侦探社\r\n");
    // The empty line between the two is dropped, and the \r at the end goes as well, as the text
    // compared further down shows.
    ASSERT_EQ(maker->mLines.size(), 2u);
    // The hand works in steps: the first tap starts line one, the second completes it at once, the
    // third starts line two, and the fourth finds no line left and opens the bonus chapter.
    maker->mBtnHand->onClick.Invoke();
    RunFor(0.1);
    EXPECT_TRUE(maker->mTVHand->IsPlaying());
    maker->mBtnHand->onClick.Invoke();
    EXPECT_FALSE(maker->mTVHand->IsPlaying()) << "a tap finishes the line being typed";
    EXPECT_EQ(maker->mTVHand->Text(), "雾港钟声");
    maker->mBtnHand->onClick.Invoke();
    // Line two has 19 bytes and needs 0.57 s, so it finishes without a tap.
    RunFor(2);
    EXPECT_EQ(maker->mTVHand->Text(), "故事 · 侦探社");
    // Reaching the end of the last line is not enough: the chapter waits for one more tap.
    EXPECT_TRUE(logic->All<MsgBase>(ChannelLogic::ShowReadWithEgg).empty());
    maker->mBtnHand->onClick.Invoke();
    RunFrames(1);
    auto eggs = logic->All<MsgData<JChapterinfo>>(ChannelLogic::ShowReadWithEgg);
    ASSERT_EQ(eggs.size(), 1u);
    EXPECT_EQ(eggs[0]->data.chapterid, 77);
    // The finish panel is told to close and the reading panel to open, so the bonus chapter is not
    // left behind the ending.
    ASSERT_EQ(ui->All<MsgUIFinish>(ChannelUI::UIFinishState).size(), 1u);
    EXPECT_FALSE(ui->All<MsgUIFinish>(ChannelUI::UIFinishState)[0]->Show);
    EXPECT_TRUE(ui->All<MsgBaseUI>(ChannelUI::UIShowRead).back()->Show);

    // From the settings there is no bonus chapter: the hand does nothing.
    source->SendMsg(MsgMaker());
    RunFrames(1);
    // There is a line to type, so an empty text below means the taps were ignored and not that
    // nothing was left to show.
    maker->mLines = UIMaker::SplitLines("一\n");
    maker->mBtnHand->onClick.Invoke();
    maker->mBtnHand->onClick.Invoke();
    RunFor(1);
    // The earlier credits ended with a full line on screen, so this also shows that a new opening
    // clears the text.
    EXPECT_EQ(maker->mTVHand->Text(), "");
    EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::ShowReadWithEgg).size(), 1u);
}


TEST_F(SettingTest, ScreenshotsOfTheSettingsAndTheSystemMenu)
{
    ASSERT_TRUE(engine::BuiltinPictures::Exists("Common/panel_frame"));
    engine::UISystem::Instance().SetScreenSize(1280, 720);
    std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts" / "frontend";
    std::filesystem::create_directories(dir);
    // A failed ASSERT leaves only this lambda, so the remaining pictures are still taken. The half
    // second lets the panel's opening, and the hiding of the one before it, come to an end.
    auto shoot = [&](const char* file) {
        RunFor(0.5);
        engine::SoftwareRenderTarget target(engine::SoftwareRenderTarget::eAttach::OnDemand);
        ASSERT_TRUE(target.Ok());
        target.Render();
        auto shot = target.Capture();
        ASSERT_TRUE(shot);
        EXPECT_TRUE(shot->SavePNG((dir / file).string()).Ok());
    };
    Open(1);
    shoot("setting_reading.png");
    Open(2);
    shoot("setting_volume.png");
    // Hidden before the next panel opens, so that it does not stand in the system menu's picture.
    setting->Hide();
    source->SendMsg(MsgSystemM());
    RunFrames(1);
    shoot("system_menu.png");
    system->Hide();
    source->SendMsg(MsgData<eGuideType>(ChannelUI::UIShowGuide, eGuideType::TYPE_ATTR));
    RunFrames(1);
    shoot("guide.png");
}

TEST_F(SettingTest, ScreenshotsOfTheCreditsAndTheSharePanel)
{
    engine::UISystem::Instance().SetScreenSize(1280, 720);
    std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts" / "frontend";
    std::filesystem::create_directories(dir);
    // Runs no time of its own, unlike the helper in the test above, so the caller has to wait
    // until the panel has settled.
    auto shoot = [&](const char* file) {
        engine::SoftwareRenderTarget target(engine::SoftwareRenderTarget::eAttach::OnDemand);
        ASSERT_TRUE(target.Ok());
        target.Render();
        auto shot = target.Capture();
        ASSERT_TRUE(shot);
        EXPECT_TRUE(shot->SavePNG((dir / file).string()).Ok());
    };
    // The credits after the final ending, their second line typed out.
    MsgMaker credits;
    credits.eggchapterinfo.chapterid = 77;
    source->SendMsg(credits);
    RunFrames(1);
    maker->mLines = UIMaker::SplitLines("<size=60>雾港钟声</size>\n故事 · 侦探社编辑部\n");
    maker->mBtnHand->onClick.Invoke();
    RunFor(2);
    // Line one is complete by now, so this tap moves on instead of finishing it. Line two has 28
    // bytes and takes 0.84 s, well within the 2 s that follow.
    maker->mBtnHand->onClick.Invoke();
    RunFor(2);
    // Stops the test before the picture if the line is not typed to its end.
    ASSERT_EQ(maker->mTVHand->Text(), "故事 · 侦探社编辑部");
    shoot("credits.png");
    maker->Hide();
    RunFor(0.5);

    // The share panel is not part of SetUp, so it is registered and created here. The two frames
    // give it time to start before its message is sent.
    UIShare::RegisterDefaultPrefab();
    auto* share = Prefabs::Instantiate(UIShare::PREFAB, canvasNode)->GetComponent<UIShare>();
    RunFrames(2);
    MsgShare msg;
    msg.ShowText = "番外剧情《Velmora》\n首次阅读需要分享解锁噢~";
    msg.ShareInfo.type = 1;
    msg.ShareInfo.img = "share/side.png";
    source->SendMsg(msg);
    RunFor(0.5);
    ASSERT_TRUE(share->ISDisplay());
    shoot("share.png");
}

} // namespace
