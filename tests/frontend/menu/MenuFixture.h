/*
 * Builds the menu for each test and gives the tests helpers to script, drive and inspect it. SetUp
 * points storage at the scratch folder and installs settings and recording hooks before it creates
 * any node, then links panel and logic and starts the components last. From there a test queues
 * replies with Answer, triggers something, waits in Settle and reads Requests, Toasts, Dialogs or
 * the public pointers. Much of the state touched is process-wide, so TearDown puts it back for the
 * next test.
 */
#pragma once
// The main menu on a headless bus with the request executor: the menu panel
// from its template, its logic, the bridge with a recording desktop platform,
// catchers for the messages the menu sends, a scratch data folder, and a
// scripted server answering by command number.
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Shell.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "frontend/AudioRecords.h"
#include "frontend/menu/LogicMainMenu.h"
#include "frontend/menu/UIMainPanel.h"
#include "frontend/menu/UIMainTopMenu.h"
#include "net/commands/NetCommands.h"
#include "net/payload/RsaUtils.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgePC.h"
#include "resources/ResLocalFilesHelperNew.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "tests/net/NetFixture.h"
#include "tests/startup/update/UpdateFixture.h"

namespace menutest {

// Counts logins without answering them. A test that wants a login to succeed has to report the
// user itself, through the bridge or straight to the logic.
class RecordingPlatform : public BridgePC {
public:
    int logins = 0;
    std::vector<std::string> ext;
    void login() override { ++logins; }
    std::string extMethod(int32_t type, const std::string& para) override
    {
        ext.push_back(std::to_string(type) + ":" + para);
        return {};
    }
};

// Generated on first use and then shared by every test in the process, as making RSA keys is slow.
// Tests need the private half to read what the client encrypted with the public one.
inline const RsaKeySet& TestKeys()
{
    static const RsaKeySet keys = RsaUtils::GenerateKeySet(1024).Value();
    return keys;
}

class MenuTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // GlobalPath is initialised from the engine's path, so the scratch folder has to be set
        // first; TearDown keeps the same order.
        engine::Paths::SetPersistentDataPath(data.Path());
        GlobalPath::InitPersistentDataPath();
        // This instance outlives a single test, and a user or novel left in it would change what
        // the menu shows.
        GlobalGameConfig::Instance().Reset();
        engine::Preferences::Instance().Close();
        AppSettings settings;
        settings.payloadKey = kPayloadKey;
        settings.serverPublicKey = TestKeys().publicKey;
        // The order is first and second page for hykb, then first and second page for taptap.
        settings.storePages = { "https://hykb.example/1", "https://hykb.example/2", "https://taptap.example/1", "https://taptap.example/2" };
        settings.Apply();
        // These hooks capture the fixture, which is why TearDown has to empty them before it goes
        // away.
        engine::Shell::UrlOpener = [this](const std::string& url) { opened.push_back(url); };
        LogicMainMenu::AnalyticsSetUser = [this](const std::string& uid, const std::string& name) { events.push_back("user " + uid + " " + name); };
        LogicMainMenu::AnalyticsTrack = [this](const std::string& name) { events.push_back(name); };

        Bridge::ResetState();
        auto p = std::make_unique<RecordingPlatform>();
        // Taken before the move below, which hands ownership to Bridge::mBridge. The pointer is
        // valid only until that bridge is replaced or reset.
        platform = p.get();
        Bridge::mBridge = std::move(p);
        bridge = engine::Node::Create("Bridge")->AddComponent<BridgeDwpo>();

        // The menu's content files come through the resource loader from the data folder.
        ageNoticeFile = GlobalPath::GetDataDirectoryFilesCachePath(false) + UIMainTopMenu::AGE_NOTICE_FILE;
        // Opening an output stream does not create missing folders. The stream is a temporary, so
        // the text is written and the file closed by the end of the next statement.
        std::filesystem::create_directories(std::filesystem::path(ageNoticeFile).parent_path());
        std::ofstream(ageNoticeFile, std::ios::binary) << "适龄提示";
        engine::Node::Create("Loader")->AddComponent<ResLocalFilesHelperNew>();

        UIMainPanel::RegisterDefaultPrefab();
        panel = Prefabs::Instantiate("Prefabs/UIMainPanel", nullptr)->GetComponent<UIMainPanel>();
        topMenu = panel->mTopMenu;
        logic = engine::Node::Create("LogicMainMenu")->AddComponent<LogicMainMenu>();
        // Panel and logic call each other, so both links are set before the components start.
        logic->mUI = panel;
        panel->mLogic = logic;

        // Only the ids listed here are caught. A test that looks for another one must add it, or
        // an expectation that nothing was sent would pass for the wrong reason.
        ui = engine::Node::Create("UICatcher")->AddComponent<testkit::Catcher<UIBase>>(std::vector<uint16_t> {
            ChannelUI::UIShowToast, ChannelUI::UIShowDialogSure, ChannelUI::UIShowLogin, ChannelUI::UIShowShare,
            ChannelUI::UIShowStore, ChannelUI::UISettingState, ChannelUI::UISystemState, ChannelUI::UIShowRead,
            ChannelUI::UIShowMenuControl });
        logicSide = engine::Node::Create("LogicCatcher")->AddComponent<testkit::Catcher<LogicBase>>(
            std::vector<uint16_t> { ChannelLogic::ShowRead, ChannelLogic::LogicMapEntry });
        audio = engine::Node::Create("AudioCatcher")->AddComponent<testkit::Catcher<AudioBase>>(std::vector<uint16_t> { ChannelAudio::BGM });

        server.On([this](const httplib::Request& req, httplib::Response& res) {
            // Commands without a script get a success with empty data.
            std::string body = R"({"code":1,"msg":"","data":{}})";
            {
                // Requests are handled on the server's own threads while the test may be calling
                // Answer, so both sides take this lock.
                std::lock_guard lock(mAnswersMutex);
                auto it = mAnswers.find(req.get_param_value("cmd"));
                if (it != mAnswers.end() && !it->second.empty()) {
                    body = it->second.front();
                    // The last answer stays in the queue: with answers A and B, the requests get
                    // A, B, B and so on.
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
        NetTest::TearDown();
        Bridge::ResetState();
        GlobalGameConfig::Instance().Reset();
        engine::Preferences::Instance().Close();
        engine::Paths::Reset();
        GlobalPath::InitPersistentDataPath();
        engine::Shell::UrlOpener = nullptr;
        LogicMainMenu::AnalyticsSetUser = nullptr;
        LogicMainMenu::AnalyticsTrack = nullptr;
        RsaUtils::SetPublicKey("");
    }

    // Answers of one command, in turn; the last one repeats.
    void Answer(int cmd, std::vector<std::string> bodies)
    {
        std::lock_guard lock(mAnswersMutex);
        // Replaces whatever is left of an earlier script for this command instead of adding to it.
        mAnswers[std::to_string(cmd)] = std::deque<std::string>(bodies.begin(), bodies.end());
    }
    // Returns the matching requests seen since set-up, with no way to clear them, so counts grow
    // over the rounds of a loop.
    std::vector<testkit::ScriptedServer::Seen> Requests(int cmd) const
    {
        std::vector<testkit::ScriptedServer::Seen> out;
        for (auto& seen : server.Requests())
            if (seen.Param("cmd") == std::to_string(cmd))
                out.push_back(seen);
        return out;
    }
    // Frames until the requests in flight are answered and handled.
    void Settle()
    {
        // A fatal assertion leaves only this helper. The test goes on after a timeout and its
        // later checks may fail too.
        ASSERT_TRUE(RunUntilIdle());
        RunFrames(2);
    }

    // The nickname is pasted in without escaping, so it must not contain quotes or backslashes.
    static std::string UserJson(int uid, const std::string& nickname)
    {
        return R"({"code":1,"msg":"","data":{"uid":)" + std::to_string(uid) + R"(,"nickname":")" + nickname + R"(","token":"tk"}})";
    }
    static std::string NovelJson(int isreading)
    {
        return R"({"code":1,"msg":"","data":{"novelid":3782,"title":"雾港疑案","isreading":)" + std::to_string(isreading) + "}}";
    }
    // Puts the user straight into the configuration in memory: no request, no toast and no
    // analytics event come of it.
    void LogIn(int uid = 42)
    {
        JUserInfo user;
        user.uid = uid;
        user.nickname = "侦探";
        user.token = "tk";
        GlobalGameConfig::Instance().mConfigData.UserInfo = user;
    }
    void SetServerConfig(int dlcid, int isandroidcheck = 0, std::string copyright = "")
    {
        ConfigInfo info;
        info.dlcid = dlcid;
        info.isandroidcheck = isandroidcheck;
        info.copyright = std::move(copyright);
        GlobalGameConfig::Instance().mConfigData.config = info;
    }
    // In the 10010 request the token travels as openid and the uid as userid.
    PUserInfo PlatformUser() const
    {
        PUserInfo info;
        info.uid = "p-77";
        info.token = "platform-token";
        info.type = static_cast<int>(eLoginType::TYPE_HOBEV);
        info.timestamp = "1700000000";
        info.username = "reader";
        info.nickname = "读者";
        info.sdk = "hobev";
        return info;
    }

    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : ui->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    // Returns pointers where Toasts returns copies, so use a dialog before clearing ui->got.
    std::vector<MsgUIDialog*> Dialogs() const { return ui->All<MsgUIDialog>(ChannelUI::UIShowDialogSure); }
    // Looks at the button's own node, so a test that cares about the panel around it checks that
    // separately. A missing button counts as not shown.
    static bool Shown(engine::Button* button) { return button && button->GetNode()->ActiveSelf(); }

    testkit::TempDir data;
    RecordingPlatform* platform = nullptr;
    BridgeDwpo* bridge = nullptr;
    UIMainPanel* panel = nullptr;
    UIMainTopMenu* topMenu = nullptr;
    LogicMainMenu* logic = nullptr;
    testkit::Catcher<UIBase>* ui = nullptr;
    testkit::Catcher<LogicBase>* logicSide = nullptr;
    testkit::Catcher<AudioBase>* audio = nullptr;
    std::string ageNoticeFile;
    std::vector<std::string> opened;
    // Holds user settings as "user 42 name" and tracked events by their bare name, in one list so
    // that their order can be checked.
    std::vector<std::string> events;

private:
    std::mutex mAnswersMutex;
    // Keyed by the command number as text, the form in which it arrives in the cmd parameter.
    std::map<std::string, std::deque<std::string>> mAnswers;
};

} // namespace menutest
