/*
 * Checks the account login panel, from its input checks to the encrypted request and its closing.
 * The panel runs beside the whole menu from MenuTest: it sends 10003 itself, and the answer goes
 * to the menu's logic, which stores the user and asks for the novel. Opening and closing go
 * through UIShowLogin messages, and closing takes time, so tests run the clock before they check
 * that the panel is gone.
 */
#include "frontend/menu/UILogin.h"

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "tests/frontend/menu/MenuFixture.h"

using menutest::MenuTest;

namespace {
class UILoginTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        UILogin::RegisterDefaultPrefab();
        login = Prefabs::Instantiate("Prefabs/UILogin", nullptr)->GetComponent<UILogin>();
        // The base set-up has already started its components, so this later panel gets a frame of
        // its own before a test uses it.
        RunFrames(1);
    }
    UILogin* login = nullptr;
};
}

TEST_F(UILoginTest, EmptyInputsStayOnTheDevice)
{
    struct Case {
        const char* account;
        const char* password;
        const char* line;
    };
    // Input of spaces or tabs alone counts as empty, for the account as for the password.
    for (auto [account, password, line] : std::initializer_list<Case> {
             { "", "pw", "账号不能为空" },
             { " \t ", "pw", "账号不能为空" },
             { "reader", "", "密码不能为空" },
             { "reader", "   ", "密码不能为空" },
         }) {
        // Neighbouring cases expect the same line, so one left from the round before would let a
        // broken case pass.
        log.Clear();
        login->mIFNumber->SetText(account);
        login->mIFPass->SetText(password);
        // Called directly so that the rounds do not depend on how soon the button accepts another
        // press.
        login->DoLogin();
        RunFrames(2);
        EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, line)) << account << "/" << password;
    }
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(Toasts().empty());
}

TEST_F(UILoginTest, TheAccountLoginSendsTheEncryptedPasswordAndLogsIn)
{
    Answer(10003, { UserJson(9, "华生") });
    Answer(50100, { NovelJson(0) });
    ui->got.clear();
    login->SendMsg(std::make_shared<MsgBaseUI>(ChannelUI::UIShowLogin, true));
    RunFrames(1);
    EXPECT_TRUE(login->ISDisplay());
    login->mIFNumber->SetText("  reader ");
    login->mIFPass->SetText(" s3cret-pass ");
    login->mBtnLogin->Press();
    // The second press must not send a second request; the count below stays at 1.
    login->mBtnLogin->Press();
    Settle();
    auto req = Requests(10003);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Param("username"), "reader");
    EXPECT_EQ(req[0].Param("debug"), "0");
    // Opening the field with the private key shows that it was encrypted for the configured public
    // key, and that the blanks around the password were trimmed first.
    auto pwd = RsaUtils::Decrypt(req[0].Param("pwd"), menutest::TestKeys().privateKey);
    ASSERT_TRUE(pwd) << pwd.Error();
    EXPECT_EQ(pwd.Value(), "s3cret-pass");
    EXPECT_EQ(log.Count("s3cret-pass"), 0);

    // The answer goes to the menu's logic, which closes the panel.
    EXPECT_TRUE(GlobalGameConfig::Instance().IsLogin());
    EXPECT_EQ(GlobalGameConfig::Instance().mConfigData.UserInfo->uid, 9);
    RunFor(0.6);
    EXPECT_FALSE(login->ISDisplay());
}

TEST_F(UILoginTest, ThePanelFadesOutInHalfASecond)
{
    login->SendMsg(std::make_shared<MsgBaseUI>(ChannelUI::UIShowLogin, true));
    RunFor(0.5);
    login->SendMsg(std::make_shared<MsgBaseUI>(ChannelUI::UIShowLogin, false));
    // At 0.4 seconds the panel is still up and at 0.6 it is gone, which brackets the half second
    // without depending on an exact frame.
    RunFor(0.4);
    EXPECT_TRUE(login->ISDisplay());
    RunFor(0.2);
    EXPECT_FALSE(login->ISDisplay());
}

TEST_F(UILoginTest, OnTheDesktopTheMenuLogsInThroughThisPanel)
{
    // Replacing the bridge destroys the recording platform, so the fixture's pointer to it is
    // cleared as well.
    Bridge::mBridge = std::make_unique<BridgePC>();
    platform = nullptr;
    Answer(10003, { UserJson(9, "华生") });
    Answer(50100, { NovelJson(1) });
    logic->SendMsg(ChannelLogic::MenuCreateShow);
    RunFor(0.5);
    EXPECT_TRUE(panel->ISDisplay());
    ASSERT_TRUE(login->ISDisplay());
    login->mIFNumber->SetText("reader");
    login->mIFPass->SetText("pw");
    login->mBtnLogin->Press();
    Settle();
    RunFor(0.6);
    EXPECT_FALSE(login->ISDisplay());
    EXPECT_TRUE(GlobalGameConfig::Instance().IsLogin());
    EXPECT_TRUE(Shown(panel->mBtnContinue));
    EXPECT_TRUE(Shown(panel->mBtnReplay));
}
