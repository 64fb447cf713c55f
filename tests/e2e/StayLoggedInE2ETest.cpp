// Staying logged in, end to end against the real storyserver on loopback: a
// reader who logged in once starts again (the menu's components made anew,
// the configuration read back from its file) and is not asked to log in; a
// stored token the server refuses sends the reader to the login panel and
// is forgotten.
#include <string>
#include <vector>

#include "engine/platform/AtomicFile.h"
#include "framework/Prefabs.h"
#include "startup/GlobalPath.h"
#include "tests/e2e/StoryE2EFixture.h"

namespace {

using storye2e::StoryE2ETest;

class StayLoggedInE2ETest : public StoryE2ETest {
protected:
    void TearDown() override
    {
        GlobalGameConfig::KeepLogin = false;
        StoryE2ETest::TearDown();
    }

    // Quits the menu as the program does, then starts again: the stored
    // configuration is read back and the menu logs in as at a start.
    void Restart()
    {
        engine::Node::Destroy(menu->GetNode());
        engine::Node::Destroy(menuPanel());
        RunFrames(2);
        auto maps = GlobalGameConfig::Instance().mResData;
        GlobalGameConfig::Instance().Reset();
        ASSERT_TRUE(GlobalGameConfig::Instance().InitData().Ok());
        GlobalGameConfig::Instance().mResData = std::move(maps);
        GlobalGameConfig::Instance().mConfigData.config.emplace();
        auto* panel = Prefabs::Instantiate("Prefabs/UIMainPanel", Root())->GetComponent<UIMainPanel>();
        menu = engine::Node::Create("LogicMainMenu")->AddComponent<LogicMainMenu>();
        menu->mUI = panel;
        panel->mLogic = menu;
        logins->got.clear();
        screens->got.clear();
        RunFrames(2);
        menu->SendMsg(ChannelLogic::MenuCreateShow);
    }
    engine::Node* menuPanel() { return menu->mUI ? menu->mUI->GetNode() : nullptr; }
    bool LoginAsked() const
    {
        for (auto* shown : logins->All<MsgBase>(ChannelUI::UIShowLogin))
            if (shown->ISShow())
                return true;
        return false;
    }
    bool MenuShown() const { return !screens->All<MsgData<JNovelInfo>>(ChannelUI::UIShowMenuControl).empty(); }
    // The user the configuration file holds.
    std::string StoredConfig() const
    {
        auto text = engine::AtomicFile::Read(GlobalPath::PATH_CONFIG());
        return text ? text.Value() : std::string();
    }

    testkit::Catcher<UIBase>* logins = nullptr;
};

// Kept (the desktop) or not (a platform that logs in afresh at every start).
class StayLoggedInWhereKept : public StayLoggedInE2ETest, public ::testing::WithParamInterface<bool> { };

TEST_P(StayLoggedInWhereKept, TheNextStartAsksForALoginOnlyWhereItIsNotKept)
{
    const bool keep = GetParam();
    GlobalGameConfig::KeepLogin = keep;
    Open("keys.story");
    logins = engine::Node::Create("Logins")->AddComponent<testkit::Catcher<UIBase>>(std::vector<uint16_t> { ChannelUI::UIShowLogin });
    ASSERT_TRUE(GlobalGameConfig::Instance().IsLogin());
    const auto uid = GlobalGameConfig::Instance().mConfigData.UserInfo->uid;
    Restart();
    if (!keep) {
        EXPECT_TRUE(Until([&] { return LoginAsked(); }, 30));
        EXPECT_FALSE(GlobalGameConfig::Instance().IsLogin());
        return;
    }
    ASSERT_TRUE(Until([&] { return MenuShown() || LoginAsked(); }, 30));
    EXPECT_FALSE(LoginAsked()) << "the reader was asked again";
    EXPECT_TRUE(MenuShown());
    ASSERT_TRUE(GlobalGameConfig::Instance().IsLogin());
    EXPECT_EQ(GlobalGameConfig::Instance().mConfigData.UserInfo->uid, uid);
    // The server takes the kept token: reading starts.
    StartReading();
    EXPECT_TRUE(UntilShown(1));
}

INSTANTIATE_TEST_SUITE_P(Login, StayLoggedInWhereKept, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Kept" : "NotKept"; });

TEST_F(StayLoggedInE2ETest, ARefusedTokenSendsTheReaderToTheLogin)
{
    GlobalGameConfig::KeepLogin = true;
    Open("keys.story");
    logins = engine::Node::Create("Logins")->AddComponent<testkit::Catcher<UIBase>>(std::vector<uint16_t> { ChannelUI::UIShowLogin });
    // The stored token is one the server never gave (its database was reset, say).
    auto& config = GlobalGameConfig::Instance();
    ASSERT_TRUE(config.IsLogin());
    config.mConfigData.UserInfo->token = "refused-token";
    ASSERT_TRUE(config.WriteConfig().Ok());
    ASSERT_NE(StoredConfig().find("refused-token"), std::string::npos);

    Restart();
    ASSERT_TRUE(Until([&] { return LoginAsked(); }, 30)) << "no login panel after the refusal";
    EXPECT_FALSE(config.IsLogin());
    EXPECT_EQ(StoredConfig().find("refused-token"), std::string::npos) << "the refused token is still stored";
    EXPECT_TRUE(screens->All<MsgUIDialog>(ChannelUI::UIShowDialogSure).empty()) << "a refusal is no retry question";
    bool told = false;
    for (auto* toast : screens->All<MsgUIToast>(ChannelUI::UIShowToast))
        told = told || toast->Text == "登录已失效，请重新登录";
    EXPECT_TRUE(told);

    // Logging in on the panel brings the menu back.
    NetCommands::AccountLogin(storye2e::kAccount, storye2e::kPassword).Send(menu);
    EXPECT_TRUE(Until([&] { return MenuShown(); }, 30));
    EXPECT_TRUE(config.IsLogin());
}

} // namespace
