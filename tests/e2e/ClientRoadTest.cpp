// The client's road from launch to reading, on the headless backend against
// the real storyserver serving the compiled sample story.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "framework/LogicBaseThread.h"
#include "framework/StoryMsgRecords.h"
#include "frontend/menu/LogicMainMenu.h"
#include "frontend/menu/UILogin.h"
#include "frontend/menu/UIMainPanel.h"
#include "frontend/menu/UIMainTopMenu.h"
#include "net/HttpReq.h"
#include "net/commands/NetCommands.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/payload/AesEncryptUtil.h"
#include "net/payload/RsaUtils.h"
#include "platform/BridgeDwpo.h"
#include "reading/LogicRead.h"
#include "resources/ResLocalFilesHelperNew.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "startup/entry/InitPCPlatform.h"
#include "startup/entry/LogicEntry.h"
#include "startup/update/UIDownload.h"
#include "framework/Prefabs.h"
#include "story/GamePrefs.h"
#include "tests/e2e/E2EClient.h"
#include "tests/server/ServerProcess.h"
#include "tests/startup/update/UpdateFixture.h"

using engine::Node;
using testkit::Catcher;

namespace {

// Starts a real server and a client pointed at it, with the start-up nodes in place. Nothing is
// driven to the menu here; each test runs the frames itself through Until and watches the messages
// that screens has caught.
class ClientRoadTest : public e2e::ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        std::string build = DS_BUILD_DIR;
        // Comes first because it fills in the payload key and starts the server, and the settings
        // below need the key, the server's address and its bootstrap file.
        ASSERT_NO_FATAL_FAILURE(e2e::ServeBuiltStory(server, "reader", "雾港secret", payloadKey));

        AppSettings app;
        app.bootstrapHost = e2e::Url(server) + "/res";
        app.bootstrapFile = server.BootstrapFile();
        app.versionCheckUrls = { e2e::Url(server) };
        app.payloadKey = payloadKey;
        app.rigPackageExtension = "rig";
        ASSERT_NO_FATAL_FAILURE(e2e::SetUpClient(server, app, data.Path(), data.File("prefs.json"), build + "/assets", "e2e-device"));

        // The bridge keeps its state outside the nodes, so it is cleared before its component is
        // made and again in TearDown.
        Bridge::ResetState();
        Node* root = centerNode;
        e2e::AddRequests(root);
        Node::Create("Bridge", root)->AddComponent<BridgeDwpo>();
        Node::Create("Loader", root)->AddComponent<ResLocalFilesHelperNew>();
        // Entry and Init are made without the parent that the service nodes get, since the first
        // test looks for them under the root by name.
        entry = Node::Create("Entry")->AddComponent<LogicEntry>();
        init = Node::Create("Init")->AddComponent<InitPCPlatform>();
        entry->mEntryNodes = { init->GetNode() };
        LogicEntry::SkipIntro = true;
        // Stands in for the real panels: it records the messages sent on these channels, and the
        // tests read them back with All.
        screens = Node::Create("Screens")->AddComponent<Catcher<UIBase>>(std::vector<uint16_t> {
            ChannelUI::UIShowDialogSure, ChannelUI::UIShowDownload, ChannelUI::UIShowLogin, ChannelUI::UIShowMenuControl,
            ChannelUI::UIReadingContent, ChannelUI::UIShowToast });
    }
    void TearDown() override
    {
        ClientTest::TearDown();
        Bridge::ResetState();
    }
    template <class Pred>
    bool Until(Pred done, double seconds = 60) { return backend.RunUntil(done, seconds, 0.002); }
    std::vector<MsgUIDialog*> Dialogs() { return screens->All<MsgUIDialog>(ChannelUI::UIShowDialogSure); }

    servertest::ServerProcess server;
    testkit::TempDir data;
    std::string payloadKey;
    LogicEntry* entry = nullptr;
    InitPCPlatform* init = nullptr;
    Catcher<UIBase>* screens = nullptr;
};

} // namespace

TEST_F(ClientRoadTest, FromLaunchThroughTheVersionCheckToTheMainMenu)
{
    // The request to show the download screen marks the end of the launch road.
    auto handedOver = [&] { return !screens->All<MsgBaseUI>(ChannelUI::UIShowDownload).empty(); };
    // A dialog also ends the wait, so a failed start is reported at once with the dialog's own
    // text and not after the full limit.
    ASSERT_TRUE(Until([&] { return handedOver() || !Dialogs().empty(); }));
    // The message after an assertion is only evaluated when it fails, so the first dialog is read
    // only if there is one.
    ASSERT_TRUE(Dialogs().empty()) << Dialogs()[0]->ShowText;
    EXPECT_TRUE(log.Contains("检查更新完毕，进入主界面"));
    auto& config = GlobalGameConfig::Instance();
    EXPECT_TRUE(config.mResData.IsNotNull());
    EXPECT_TRUE(config.mConfigData.config.has_value());
    EXPECT_NE(config.mConfigData.LocalResInfo.DatVersion, "0");
    // The side story is named by the compiled line record, as the menu offers it.
    EXPECT_EQ(UIMainTopMenu::DlcTitle(), "番外剧情《守钟人的夜》");
    // The entry nodes are expected to be gone after the handover, and the two frames leave time
    // for their removal.
    RunFrames(2);
    EXPECT_EQ(Root()->Find("Entry"), nullptr);
    EXPECT_EQ(Root()->Find("Init"), nullptr);
}

TEST_F(ClientRoadTest, TheReaderLogsInSeesTheNovelAndReadsTheFirstLines)
{
    UIMainPanel::RegisterDefaultPrefab();
    auto* panel = Prefabs::Instantiate("Prefabs/UIMainPanel", Root())->GetComponent<UIMainPanel>();
    auto* logic = Node::Create("LogicMainMenu")->AddComponent<LogicMainMenu>();
    // The panel and the logic point at each other, so both links are set before any frame runs.
    logic->mUI = panel;
    panel->mLogic = logic;
    Node::Create("UIDownload")->AddComponent<UIDownload>(); // hands over to the menu
    auto* read = Node::Create("LogicRead")->AddComponent<LogicRead>();
    // The login request shows that the launch, the handover and the menu's logic have all run;
    // sending the login earlier would skip that road.
    ASSERT_TRUE(Until([&] { return !screens->All<MsgBaseUI>(ChannelUI::UIShowLogin).empty(); }));

    // The account panel's login, as the panel sends it.
    auto login = NetCommands::AccountLogin("reader", "雾港secret");
    login.Send(logic);
    // The menu control message carries the novel, so its arrival shows that the login was accepted
    // and the novel's data came back.
    ASSERT_TRUE(Until([&] { return !screens->All<MsgData<JNovelInfo>>(ChannelUI::UIShowMenuControl).empty(); }));
    EXPECT_TRUE(GlobalGameConfig::Instance().IsLogin());
    EXPECT_EQ(screens->All<MsgData<JNovelInfo>>(ChannelUI::UIShowMenuControl)[0]->data.title, "雾港钟声");

    NetCommands::StartRead(false).Send(logic);
    ASSERT_TRUE(Until([&] { return !screens->All<MsgUIOption>(ChannelUI::UIReadingContent).empty(); }));
    // Refers into a message that screens holds, not to a copy, so it is looked at before more
    // lines are asked for.
    const JConInfo& first = screens->All<MsgUIOption>(ChannelUI::UIReadingContent)[0]->Con;
    EXPECT_FALSE(first.Cont().empty());
    for (int i = 0; i < 3; ++i) {
        // The count is taken before the request is sent; taken afterwards, it could already
        // include the new line and the wait would never end.
        size_t shown = screens->All<MsgUIOption>(ChannelUI::UIReadingContent).size();
        read->SendMsg(static_cast<uint16_t>(ChannelLogic::NextContent));
        ASSERT_TRUE(Until([&] { return screens->All<MsgUIOption>(ChannelUI::UIReadingContent).size() > shown; }, 10));
    }
}
