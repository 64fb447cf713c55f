/*
 * Plays the start-up over the message bus: the encrypted server directory is fetched, its
 * version-check addresses are asked, and the outcome is a dialog or the handover to the menu.
 * Catcher components record the messages sent to the UI and to the logic, and the tests press a
 * dialog's buttons by calling its callbacks. Later tests use the same fixture for the splash and
 * video, for platform initialisation from packaged files and for the free-space check.
 * Configuration, paths and server settings are global, so the fixture sets them before the entry
 * component is created.
 */
#include <gtest/gtest.h>

#include "engine/platform/Paths.h"
#include "net/NetEnvironment.h"
#include "net/payload/AesEncryptUtil.h"
#include "framework/StoryMsgRecords.h"
#include "platform/Bridge.h"
#include "platform/BridgePC.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "startup/entry/InitPCPlatform.h"
#include "startup/entry/LogicEntry.h"
#include "startup/entry/InitIOSPlatform.h"
#include "startup/entry/UIEntry.h"
#include "story/GamePrefs.h"
#include "tests/net/NetFixture.h"
#include "tests/startup/update/UpdateFixture.h"

using engine::Node;
using testkit::Catcher;

namespace {

// The start-up on the bus with a scripted game server: the test server
// answers the bootstrap file and the version checks of its own address.
class LogicEntryTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        engine::Paths::SetPersistentDataPath(data.Path());
        GlobalPath::InitPersistentDataPath();
        GlobalGameConfig::Instance().Reset();
        NetEnvironment::Instance().BootstrapHost = server.Url();
        NetEnvironment::Instance().BootstrapFile = "servers.txt";
        // The directory is global too; clearing it keeps one parsed by an earlier test from being
        // used here.
        SYSTEM_DEFINE::ServerUrlInfo.reset();
        entry = Node::Create("LogicEntry")->AddComponent<LogicEntry>();
        dialogs = Node::Create("Dialogs")->AddComponent<Catcher<UIBase>>(
            std::vector<uint16_t> { ChannelUI::UIShowDialogSure, ChannelUI::UIShowDownload, ChannelUI::UIShowVideo });
        logic = Node::Create("Logic")->AddComponent<Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::InitPlatform });
        // Past the bus's own GameEntry, so each test starts the steps itself.
        RunFor(0.2);
        // Whatever the entry's own start sent is dropped, so Dialogs()[0] and the counts refer
        // only to what the test itself sets off.
        dialogs->got.clear();
        logic->got.clear();
    }
    void TearDown() override
    {
        NetTest::TearDown();
        GlobalGameConfig::Instance().Reset();
        engine::Paths::Reset();
        GlobalPath::InitPersistentDataPath();
    }
    // The bootstrap answer naming these version-check addresses.
    void ServeDirectory(const std::vector<std::string>& clist, std::function<void(const httplib::Request&, httplib::Response&)> check)
    {
        JServerUrl directory { server.Url(), server.Url(), clist };
        std::string encrypted = AesEncryptUtil::Encrypt(engine::json::Write(directory)).Value();
        // The handler outlives this call, so both values are captured by copy. An empty check, as
        // some tests pass, is only allowed when the client asks this server for nothing but the
        // bootstrap file, since calling an empty std::function throws.
        server.On([encrypted, check](const httplib::Request& req, httplib::Response& res) {
            if (req.path == "/servers.txt")
                res.set_content(encrypted, "text/plain");
            else
                check(req, res);
        });
    }
    std::vector<MsgUIDialog*> Dialogs() { return dialogs->All<MsgUIDialog>(ChannelUI::UIShowDialogSure); }
    // The message for the download panel is taken as the sign that the entry has let go of
    // control.
    bool HandedOver() { return !dialogs->All<MsgBaseUI>(ChannelUI::UIShowDownload).empty(); }
    void LoadGameData()
    {
        // One default role and one default chapter are enough for the entry to accept the game
        // data; without them it ends in the exit dialog.
        auto& maps = GlobalGameConfig::Instance().mResData;
        maps.role.emplace_back();
        maps.chapter.emplace_back();
    }
    // The data argument is pasted in as raw JSON, so callers pass null or a whole object without
    // extra quotes. The tests send code 1 for an accepted check and 0 for a refusal.
    static std::string Answer(int code, const std::string& data)
    {
        return "{\"code\":" + std::to_string(code) + ",\"msg\":\"拒绝\",\"data\":" + data + ",\"cmd\":1000,\"time\":0}";
    }

    testkit::TempDir data;
    LogicEntry* entry = nullptr;
    Catcher<UIBase>* dialogs = nullptr;
    Catcher<LogicBase>* logic = nullptr;
};

} // namespace

TEST_F(LogicEntryTest, TransportFailuresRotateTheAddressesThenAskToRetry)
{
    testkit::ScriptedServer first, second;
    first.Reply("busy", 503);
    second.Reply("busy", 503);
    // Any request to the bootstrap server other than the directory gets a 500, so it can't pass
    // for a successful check.
    ServeDirectory({ first.Url(), second.Url() }, [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    entry->SendMsg(static_cast<uint16_t>(ChannelLogic::CheckUpdate));
    ASSERT_TRUE(RunUntilDone([&] { return !Dialogs().empty(); }, 60));
    // The first attempt and three automatic retries make four requests, which the rotation over
    // two addresses splits two and two.
    EXPECT_EQ(first.Count(), 2u);
    EXPECT_EQ(second.Count(), 2u);
    EXPECT_EQ(Dialogs()[0]->ShowText.rfind("检查更新失败：", 0), 0u);
    EXPECT_EQ(Dialogs()[0]->LeftText, "重试");
    EXPECT_EQ(Dialogs()[0]->RightText, "退出");
    EXPECT_FALSE(Dialogs()[0]->CanClickDismiss);
    EXPECT_EQ(first.Requests()[0].path, "/api/v2");

    // The retry starts at the next address with three fresh automatic retries.
    Dialogs()[0]->FunSure();
    ASSERT_TRUE(RunUntilDone([&] { return Dialogs().size() == 2; }, 60));
    // Four more requests, again two for each address, on top of the earlier two.
    EXPECT_EQ(first.Count(), 4u);
    EXPECT_EQ(second.Count(), 4u);
}

TEST_F(LogicEntryTest, AnUnreadableDirectoryAsksToRetryWithAReadableText)
{
    server.On([](const httplib::Request& req, httplib::Response& res) {
        // The literal is split after \x01 because the hex escape would otherwise take the
        // following 3 as another digit. The explicit length covers all eight bytes.
        res.set_content(std::string("\xff\xfe" "m\x01" "3$aU", 8), "text/plain");
    });
    entry->SendMsg(static_cast<uint16_t>(ChannelLogic::CheckUpdate));
    ASSERT_TRUE(RunUntilDone([&] { return !Dialogs().empty(); }, 30));
    // The player gets a general network text, while the failure itself goes to the error log
    // checked below.
    EXPECT_EQ(Dialogs()[0]->ShowText, "加载初始化数据失败：网络异常，请稍后重试哦~");
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "初始化服务器地址失败："));
}

TEST_F(LogicEntryTest, ARefusalEndsInTheQuitDialogWithoutOtherAddresses)
{
    testkit::ScriptedServer first, second;
    // Code 0 arrives over a working connection, so it is an answer and not a transport failure.
    // The rotation must not start: one request for the first address, none for the second.
    first.Reply(Answer(0, "null"));
    ServeDirectory({ first.Url(), second.Url() }, {});
    entry->SendMsg(static_cast<uint16_t>(ChannelLogic::CheckUpdate));
    ASSERT_TRUE(RunUntilDone([&] { return !Dialogs().empty(); }, 30));
    EXPECT_EQ(Dialogs()[0]->ShowText, "检查更新失败了，请退出重试噢~");
    EXPECT_FALSE(Dialogs()[0]->ShowFalse);
    EXPECT_EQ(first.Count(), 1u);
    EXPECT_EQ(second.Count(), 0u);
}

TEST_F(LogicEntryTest, AnUpdateNoticeStillReachesTheMenuAndTheConfigurationIsKept)
{
    LoadGameData();
    testkit::ScriptedServer check;
    check.Reply(Answer(1, R"({"config":{"copyright":"©","time":"1700000000000","dlcid":7},"update":{"checkupdate":1,"isandroidcheck":1}})"));
    ServeDirectory({ check.Url() }, {});
    entry->SendMsg(static_cast<uint16_t>(ChannelLogic::CheckUpdate));
    ASSERT_TRUE(RunUntilDone([&] { return !Dialogs().empty(); }, 30));
    EXPECT_EQ(Dialogs()[0]->ShowText, "有更新了，请重新到应用商店进行更新");
    // The notice holds the handover back until its callback runs; FunCancle below then hands over
    // within the call.
    EXPECT_FALSE(HandedOver());
    auto& config = GlobalGameConfig::Instance().mConfigData.config;
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->dlcid, 7);
    // The flag was sent in the update part of the answer, so finding it in config shows that it is
    // carried over.
    EXPECT_EQ(config->isandroidcheck, 1);
    Dialogs()[0]->FunCancle();
    EXPECT_TRUE(HandedOver());
    // The entry's node is only looked for after a further frame, which gives its removal time to
    // take effect.
    RunFrames(1);
    EXPECT_EQ(Root()->Find("LogicEntry"), nullptr);
    EXPECT_TRUE(log.Contains("检查更新完毕，进入主界面"));
}

TEST_F(LogicEntryTest, WithoutGameDataTheEntryEndsInTheExitDialog)
{
    testkit::ScriptedServer check;
    // Both parts are present but empty, so there is no update notice to show. LoadGameData is not
    // called, and the missing roles and chapters are what stops the entry.
    check.Reply(Answer(1, R"({"config":{},"update":{}})"));
    ServeDirectory({ check.Url() }, {});
    entry->SendMsg(static_cast<uint16_t>(ChannelLogic::CheckUpdate));
    ASSERT_TRUE(RunUntilDone([&] { return !Dialogs().empty(); }, 30));
    EXPECT_EQ(Dialogs()[0]->ShowText, "安装包数据出现错误，请卸载后重新下载安装");
    EXPECT_FALSE(HandedOver());
}

TEST_F(LogicEntryTest, ASecondStartSkipsTheVideo)
{
    struct Case {
        int firstOpen;
        bool video;
    };
    for (auto c : std::initializer_list<Case> { { 1, true }, { 0, false } }) {
        dialogs->got.clear();
        logic->got.clear();
        GamePrefs::SetFirstFlag("sp_first_open", c.firstOpen);
        auto* ui = Node::Create("UIEntry")->AddComponent<UIEntry>();
        entry->mUI = ui;
        entry->SendMsg(static_cast<uint16_t>(ChannelLogic::GameEntry));
        // The end of the splash is probed from both sides: nothing may be sent up to 0.2 seconds
        // before it, and the next run of 0.4 seconds ends 0.2 seconds after it.
        RunFor(UIEntry::kSplashSeconds - 0.2);
        EXPECT_TRUE(logic->got.empty() && dialogs->got.empty()) << c.firstOpen;
        RunFor(0.4);
        auto videos = dialogs->All<MsgVideoUI>(ChannelUI::UIShowVideo);
        ASSERT_EQ(videos.size(), c.video ? 1u : 0u) << c.firstOpen;
        if (c.video) {
            EXPECT_EQ(videos[0]->StreamAssetPath, "FirstOpenVideo.mp4");
            // The platform start waits for the end of the video. Without a video it has already
            // been sent at this point, so the count of one below holds for both cases.
            EXPECT_TRUE(logic->got.empty());
            videos[0]->ActionComplete();
        }
        EXPECT_EQ(logic->got.size(), 1u) << c.firstOpen;
        EXPECT_EQ(GamePrefs::GetFirstFlag("sp_first_open"), 0);
        // The old splash node goes before the next case creates another of the same name.
        Node::Destroy(ui->GetNode());
        RunFrames(1);
    }
}

namespace {

// Answers packaged-text reads from a map; a missing name fails.
class FakeAssets : public ResBase {
public:
    std::map<std::string, std::string> files;
    void Start() override
    {
        // The ids have to be filled in before they are registered, or the bus has nothing to route
        // here.
        MsgIds = { ChannelRes::GetAssetsTxt };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        // Exactly one of the two callbacks runs, and it runs inside the send. Tests can therefore
        // look at the result right after SendMsg.
        auto& read = msg.As<MsgStreamFile<std::string>>();
        auto it = files.find(read.Name);
        if (it == files.end())
            read.ActionFail("no such file");
        else
            read.ActionSuc(it->second);
    }
};

class FreeSpacePlatform : public BridgePC {
public:
    // Tests change this between calls through a pointer they keep. The initial -1 is no real size
    // and lets the space check pass.
    int64_t free = -1;
    int64_t getFreeSpace() override { return free; }
};

} // namespace

TEST_F(LogicEntryTest, APackagedConfigurationThatIsMissingOrEmptyStopsTheStart)
{
    auto* assets = Node::Create("Assets")->AddComponent<FakeAssets>();
    auto* init = Node::Create("Init")->AddComponent<InitPCPlatform>();
    // One frame lets the new components start and register their ids; a message sent earlier could
    // find no receiver.
    RunFrames(1);
    struct Case {
        bool present;
        const char* text;
    };
    for (auto c : std::initializer_list<Case> { { false, "安装包数据不完整，请重新下载安装" }, { true, "安装包配置不完整，请重新下载安装" } }) {
        dialogs->got.clear();
        assets->files.clear();
        if (c.present)
            assets->files["config.json"] = "";
        // The two cases fail at different points: an absent file makes the read itself fail, while
        // an empty one is read successfully and yields no configuration. Each has its own text.
        init->SendMsg(static_cast<uint16_t>(ChannelLogic::InitPlatform));
        ASSERT_EQ(Dialogs().size(), 1u);
        EXPECT_EQ(Dialogs()[0]->ShowText, c.text);
        EXPECT_FALSE(Dialogs()[0]->ShowFalse);
    }
}

TEST_F(LogicEntryTest, TheDesktopBringsThePackagedGameDataIntoTheDataFolder)
{
    auto* assets = Node::Create("Assets")->AddComponent<FakeAssets>();
    auto* init = Node::Create("Init")->AddComponent<InitPCPlatform>();
    auto* checks = Node::Create("Checks")->AddComponent<Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::CheckUpdate });
    RunFrames(1);
    assets->files["config.json"] = R"({"LocalResInfo":{"ResVersion":"2","DatVersion":"3","DataFiles":[{"type":120,"filename":"data_3.txt"}]}})";
    // The key is the language folder name followed directly by the file name listed under
    // DataFiles in the configuration. The game data is stored encrypted, unlike the configuration
    // above.
    assets->files[GlobalPath::GetLanguageFileCacheName() + "data_3.txt"]
        = AesEncryptUtil::Encrypt(R"({"role":[{"id":1}],"chapter":[{"id":10}],"branch":[],"replies":[]})").Value();
    init->SendMsg(static_cast<uint16_t>(ChannelLogic::InitPlatform));
    // A dialog also ends the wait, so a failed start shows up in the next check instead of running
    // into the time limit.
    ASSERT_TRUE(RunUntil([&] { return !checks->got.empty() || !Dialogs().empty(); }, 10));
    EXPECT_TRUE(Dialogs().empty());
    auto& config = GlobalGameConfig::Instance();
    EXPECT_EQ(config.mConfigData.LocalResInfo.DatVersion, "3");
    // One role and one chapter suffice here even though the branch and reply lists are empty.
    EXPECT_TRUE(config.mResData.IsNotNull());
    EXPECT_TRUE(log.Contains("拷贝数据信息到内存卡完毕:"));
}

TEST_F(LogicEntryTest, FreeSpaceIsCheckedWithTenMebibytesToSpare)
{
    auto platform = std::make_unique<FreeSpacePlatform>();
    // Ownership moves to the bridge in the next line, so this plain pointer is valid only while
    // that bridge stays installed.
    auto* p = platform.get();
    Bridge::mBridge = std::move(platform);
    auto* mobile = Node::Create("Mobile")->AddComponent<InitIOSPlatform>();
    RunFrames(1);
    constexpr int64_t MiB = 1048576;
    // A negative figure must not block the start, whatever the space asked for.
    p->free = -1;
    EXPECT_TRUE(mobile->EnoughSpace(100 * MiB));
    p->free = 200 * MiB;
    EXPECT_TRUE(mobile->EnoughSpace(100 * MiB));
    EXPECT_TRUE(Dialogs().empty());
    // 100 MiB asked for and 10 to spare make the 110 in the text, more than the 50 available. The
    // 200 above covered it, so no dialog was raised.
    p->free = 50 * MiB;
    EXPECT_FALSE(mobile->EnoughSpace(100 * MiB));
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0]->ShowText,
        "存储空间不足，游戏资源需要空间：110mb, 当前可用空间：50mb。请删除部分文件再重新运行游戏，按确定退出。");
    // The bridge is global, so later tests would otherwise see the scripted free space.
    Bridge::ResetState();
}
