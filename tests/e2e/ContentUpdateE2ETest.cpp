// Content updates end to end: a reader installed one build of a story; the
// writer publishes the next build with `storyc publish`; the client, started
// against the real storyserver, downloads, checks and unpacks the packages
// on its way to the menu, and then reads the new chapter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "framework/LogicBaseThread.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "frontend/menu/LogicMainMenu.h"
#include "net/HttpReq.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/commands/NetCommands.h"
#include "platform/BridgeDwpo.h"
#include "reading/LogicRead.h"
#include "resources/ResLocalFilesHelperNew.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "startup/entry/EntryPrefabs.h"
#include "startup/entry/InitPCPlatform.h"
#include "startup/entry/LogicEntry.h"
#include "startup/update/DownloadHelper.h"
#include "startup/update/LogicDownload.h"
#include "startup/update/ResUnZipHelperNew.h"
#include "startup/update/UIDownload.h"
#include "story/PublishedPackages.h"
#include "tests/e2e/E2EClient.h"
#include "tests/server/ServerProcess.h"
#include "tests/startup/update/UpdateFixture.h"
#include "tools/storyc/PackageWriter.h"
#include "tools/storyc/Publisher.h"
#include "tools/storyc/ScriptParser.h"
#include "tools/storyc/StoryCompiler.h"

using engine::Node;
using testkit::Catcher;
namespace fs = std::filesystem;

namespace {

// Holds two builds of one story: v1 is what the client has installed, v2 is what the server serves
// and publishes. SetUp only prepares the files, so a test can still change them before StartClient
// starts the server and builds the client.
class ContentUpdateE2ETest : public e2e::ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        // Both builds are compiled with the server's one payload key, and their results are kept
        // so that tests can look up chapter ids by label.
        ASSERT_NO_FATAL_FAILURE(
            e2e::CompileStory("update_v1.story", server.PayloadKey(), work.File("v1/assets"), work.File("v1/story-server"), installed));
        ASSERT_NO_FATAL_FAILURE(
            e2e::CompileStory("update_v2.story", server.PayloadKey(), work.File("v2/assets"), work.File("v2/story-server"), published));
        // A picture that only the new build has: it ships in the resource package.
        testkit::WriteAll(work.File("v2/assets/CS/FilesCache/bg/dawn.png"), "a new picture");
        // Publishing compares the old assets with the new and writes the packages under the
        // resource folder. It comes after the extra picture is written, or that picture would be
        // in no package.
        auto packages = storyc::Publisher::Publish({ work.File("v1/assets"), work.File("v2/assets"), work.File("res/packages"), "第二章" });
        ASSERT_TRUE(packages) << packages.Error();
        // One package for the resources and one for the game data, res_1_2.zip and dat_1_2.zip.
        ASSERT_EQ(packages->size(), 2u);

        // The resource folder and the account are set up before the server is started in
        // StartClient.
        server.SetSetting("resourcedir", work.File("res"));
        ASSERT_TRUE(server.AddUser("reader", "雾港secret"));
    }
    void TearDown() override
    {
        ClientTest::TearDown();
        Bridge::ResetState();
        // The flag is static and outlives the fixture, so it is put back for tests that follow.
        LogicEntry::SkipIntro = false;
    }

    // The client as it starts: the start-up road, content update and the menu's logic.
    void StartClient()
    {
        // The server runs on the new build while the client below is set up with the old assets;
        // this gap is what makes the client find an update.
        ASSERT_TRUE(server.Start(work.File("v2/story-server")));
        const std::string base = e2e::Url(server);
        AppSettings app;
        app.bootstrapHost = base + "/res";
        app.bootstrapFile = server.BootstrapFile();
        app.versionCheckUrls = { base };
        ASSERT_NO_FATAL_FAILURE(
            e2e::SetUpClient(server, app, work.File("data"), work.File("prefs.json"), work.File("v1/assets"), "update-reader"));

        Bridge::ResetState();
        // The prefabs have to be registered before the download panel is instantiated by name.
        EntryPrefabs::Register();
        Node* root = centerNode;
        e2e::AddRequests(root);
        Node::Create("Bridge", root)->AddComponent<BridgeDwpo>();
        Node::Create("Loader", root)->AddComponent<ResLocalFilesHelperNew>();
        Node::Create("Download", root)->AddComponent<DownloadHelper>();
        Node::Create("UnZip", root)->AddComponent<ResUnZipHelperNew>();
        auto* panel = Prefabs::Instantiate("Prefabs/UIDownload", Root());
        ASSERT_NE(panel, nullptr);
        downloadPanel = panel->GetComponent<UIDownload>();
        auto* download = Node::Create("LogicDownload", root)->AddComponent<LogicDownload>();
        // The logic reports to the panel through this link, so it is set before the first frame.
        download->mUI = downloadPanel;
        auto* entry = Node::Create("Entry")->AddComponent<LogicEntry>();
        auto* init = Node::Create("Init")->AddComponent<InitPCPlatform>();
        entry->mEntryNodes = { init->GetNode() };
        LogicEntry::SkipIntro = true;
        screens = Node::Create("Screens")->AddComponent<Catcher<UIBase>>(std::vector<uint16_t> {
            ChannelUI::UIShowDialogSure, ChannelUI::UIShowDownload, ChannelUI::UIDownloadProgress, ChannelUI::UIUnZipProgres,
            ChannelUI::UIShowMenuControl, ChannelUI::UIReadingContent });
        // Catches the message that asks for the menu. That is the sign that the start-up road,
        // with any update, is finished.
        menu = Node::Create("Menu")->AddComponent<Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::MenuCreateShow });
    }
    bool UntilMenu()
    {
        // True only if the menu was asked for and no dialog came up. A dialog ends the wait early,
        // so that the test can print its text without waiting out the 120.
        return backend.RunUntil([&] { return !menu->got.empty() || !Dialogs().empty(); }, 120, 0.002) && Dialogs().empty();
    }
    std::vector<MsgUIDialog*> Dialogs() { return screens->All<MsgUIDialog>(ChannelUI::UIShowDialogSure); }
    // Depends on the persistent data path, so it gives the client's folder only once that path is
    // set.
    std::string Cache(const std::string& name) const { return GlobalPath::GetDataDirectoryFilesCachePath(false) + name; }
    std::string ChapterFile(const storyc::CompiledStory& story, const std::string& label) const
    {
        // An id of 7 gives chapters/7.json. The label must exist in the story, since at() throws
        // on an unknown one.
        return "chapters/" + std::to_string(story.chapterIds.at(label)) + ".json";
    }

    servertest::ServerProcess server;
    testkit::TempDir work;
    storyc::CompiledStory installed, published;
    UIDownload* downloadPanel = nullptr;
    Catcher<UIBase>* screens = nullptr;
    Catcher<LogicBase>* menu = nullptr;
};

} // namespace

TEST_F(ContentUpdateE2ETest, ThePublishedChapterIsDownloadedCheckedUnpackedAndRead)
{
    StartClient();
    ASSERT_TRUE(UntilMenu()) << Dialogs()[0]->ShowText;
    EXPECT_TRUE(log.Contains("发现内容更新，开始下载"));
    EXPECT_TRUE(log.Contains("md5检查正常，开始解压更新的资源"));
    EXPECT_FALSE(screens->All<MsgDownProgress>(ChannelUI::UIDownloadProgress).empty()) << "the panel showed the download";

    // The new versions are kept only now that every package is in place.
    auto& local = GlobalGameConfig::Instance().mConfigData.LocalResInfo;
    EXPECT_EQ(local.DatVersion, "2");
    EXPECT_EQ(local.ResVersion, "2");
    // The picture was never in the old build, so its text can only have come out of the resource
    // package.
    EXPECT_EQ(testkit::ReadAll(Cache("bg/dawn.png")), "a new picture");
    EXPECT_TRUE(fs::exists(Cache(ChapterFile(published, "c2"))));
    // Neither the finished packages nor their partly loaded forms with the temp_ prefix may stay
    // behind after unpacking.
    for (const char* left : { "res_1_2.zip", "dat_1_2.zip", "temp_res_1_2.zip", "temp_dat_1_2.zip" })
        EXPECT_FALSE(fs::exists(Cache(left))) << left;
    // The chapter file on disk is not enough: the maps in memory were filled from the old build
    // and must now know the new id.
    EXPECT_NE(GlobalGameConfig::Instance().mResData.GetChapterMapByID(published.chapterIds.at("c2")), nullptr) << "the game data was read again";

    // Reading on from the first chapter reaches the new one.
    auto* menuLogic = Node::Create("LogicMainMenu")->AddComponent<LogicMainMenu>();
    auto* read = Node::Create("LogicRead")->AddComponent<LogicRead>();
    RunFrames(2);
    NetCommands::AccountLogin("reader", "雾港secret").Send(menuLogic);
    ASSERT_TRUE(backend.RunUntil([&] { return !screens->All<MsgData<JNovelInfo>>(ChannelUI::UIShowMenuControl).empty(); }, 60, 0.002));
    NetCommands::StartRead(true).Send(menuLogic);
    // Builds a new list at each call, so the conditions below see the messages that arrived in the
    // meantime.
    auto shown = [&] { return screens->All<MsgUIOption>(ChannelUI::UIReadingContent); };
    ASSERT_TRUE(backend.RunUntil([&] { return !shown().empty(); }, 60, 0.002));
    // At most six steps lead from the first line to the new chapter. The bound keeps a story that
    // never gets there from looping on, and the check after the loop then fails with the line it
    // stopped at.
    for (int i = 0; i < 6 && shown().back()->Con.Cont() != "新的一章开始了。"; ++i) {
        size_t before = shown().size();
        read->SendMsg(static_cast<uint16_t>(ChannelLogic::NextContent));
        ASSERT_TRUE(backend.RunUntil([&] { return shown().size() > before; }, 60, 0.002)) << "stopped after " << shown().back()->Con.Cont();
    }
    EXPECT_EQ(shown().back()->Con.Cont(), "新的一章开始了。");
}

TEST_F(ContentUpdateE2ETest, AnInterruptedDownloadResumesOnTheNextStart)
{
    // What an earlier start fetched before the network went: half the package.
    auto list = engine::json::Parse<PublishedPackageList>(testkit::ReadAll(work.File("res/packages/packages.json")));
    ASSERT_TRUE(list);
    const std::string whole = testkit::ReadAll(work.File("res/packages/dat_1_2.zip"));
    // The paths are set here already because Cache needs them before StartClient runs; it is the
    // same data folder that StartClient uses, so the client finds the half file.
    engine::Paths::SetPersistentDataPath(work.File("data"));
    GlobalPath::InitPersistentDataPath();
    // The integer division drops a remainder: of 1001 bytes the first 500 are written, and the log
    // line checked below must name that same number.
    testkit::WriteAll(Cache("temp_dat_1_2.zip"), whole.substr(0, whole.size() / 2));

    StartClient();
    ASSERT_TRUE(UntilMenu()) << Dialogs()[0]->ShowText;
    EXPECT_TRUE(log.Contains("续传资源包dat_1_2.zip，已有" + std::to_string(whole.size() / 2) + "字节"));
    // The checksum is taken over the joined file, so a wrong offset or a part fetched twice would
    // show up here.
    EXPECT_TRUE(log.Contains("md5检查正常，开始解压更新的资源")) << "the resumed file is whole";
    EXPECT_EQ(GlobalGameConfig::Instance().mConfigData.LocalResInfo.DatVersion, "2");
    EXPECT_TRUE(fs::exists(Cache(ChapterFile(published, "c2"))));
}

TEST_F(ContentUpdateE2ETest, WithUpdatesOffTheClientReadsWhatItHas)
{
    StartClient();
    // Starts from the settings StartClient applied and changes one of them. It is done before
    // UntilMenu drives the frames, so the client sees updates switched off when it gets to that
    // step.
    AppSettings app = AppSettings::Current();
    app.contentUpdate = false;
    app.Apply();
    ASSERT_TRUE(UntilMenu()) << Dialogs()[0]->ShowText;
    EXPECT_FALSE(log.Contains("发现内容更新，开始下载"));
    // The version stays at that of the installed build, though the server offers a newer one.
    EXPECT_EQ(GlobalGameConfig::Instance().mConfigData.LocalResInfo.DatVersion, "1");
}

TEST_F(ContentUpdateE2ETest, AnUpdatedFileReplacesThePackagedOneOfTheSameName)
{
    // The new build changes a picture the installed build already has.
    testkit::WriteAll(work.File("v1/assets/CS/FilesCache/bg/harbor.txt"), "old harbour");
    testkit::WriteAll(work.File("v2/assets/CS/FilesCache/bg/harbor.txt"), "new harbour");
    // SetUp published before these two files existed, so the packages are made again to carry the
    // changed one.
    auto again = storyc::Publisher::Publish({ work.File("v1/assets"), work.File("v2/assets"), work.File("res/packages"), "" });
    ASSERT_TRUE(again) << again.Error();
    StartClient();
    ASSERT_TRUE(UntilMenu()) << Dialogs()[0]->ShowText;

    std::string text;
    bool answered = false;
    auto request = std::make_shared<MsgResSingleFileInfo>();
    request->FileType = eFileType::Text;
    request->ReqInfo = { "harbor", "bg/harbor.txt" };
    // The callback captures locals by reference, so the test has to wait for the answer before it
    // ends. An answer without text still sets the flag, and the comparison then fails on an empty
    // string.
    request->SingleResCallBack = [&](ResKeyObject answer) {
        answered = true;
        if (answer.second.Text())
            text = *answer.second.Text();
    };
    // The request goes out as a message, the way a panel would ask, so the loader itself decides
    // between the packaged and the downloaded file.
    screens->SendMsg(std::static_pointer_cast<MsgBase>(request));
    ASSERT_TRUE(backend.RunUntil([&] { return answered; }, 30, 0.002));
    EXPECT_EQ(text, "new harbour");
}
