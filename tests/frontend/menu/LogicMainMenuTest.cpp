/*
 * Drives the menu's logic from a platform login to the start of reading and checks what comes out
 * of it: server requests, bus messages, the stored configuration and the panel's buttons. A test
 * that needs server replies scripts them with Answer, triggers the logic through the bridge, the
 * panel or a direct call, and runs Settle before it reads results. A login asks 10010 for the user
 * and then 50100 for the novel, while 50101 starts reading. Requests and caught messages pile up
 * during a test, so an expected count covers everything since set-up or the last clear.
 */
#include "frontend/menu/LogicMainMenu.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/Button.h"
#include "story/GamePrefs.h"
#include "tests/frontend/menu/MenuFixture.h"

using menutest::MenuTest;

namespace {

class LogicMainMenuTest : public MenuTest {
protected:
    // A platform login answered by the server with `user` and the novel with `novel`.
    void PlatformLogin(const std::string& user, const std::string& novel)
    {
        // Both replies are scripted before the login begins, because an accepted 10010 leads to
        // the 50100 request with no further push from the test. Each call replaces the command's
        // earlier script, so a second login in one test starts afresh.
        Answer(10010, { user });
        Answer(50100, { novel });
        // As the platform reports it: through the bridge to its listeners.
        bridge->loginSuc(engine::json::Write(PlatformUser()));
        Settle();
    }
    // Gives the position of the first message with this id since the watcher was last cleared, or
    // -1 if there was none. Comparing two positions tells which message was seen first.
    int IndexOf(uint16_t id) const
    {
        auto& ids = watcher.Ids();
        auto it = std::find(ids.begin(), ids.end(), id);
        return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
    }
    testkit::BusWatcher watcher;
};

} // namespace

TEST_F(LogicMainMenuTest, RegistersItsIdsInOrderAndListensToTheBridge)
{
    EXPECT_EQ(logic->MsgIds, (std::vector<uint16_t> { 6006, 6005, 6004, 6003 }));
    auto& listeners = bridge->mBridgeListener;
    // The cast matters because the interface part of an object with several bases can have a
    // different address from the object itself.
    EXPECT_NE(std::find(listeners.begin(), listeners.end(), static_cast<IBridgeListener*>(logic)), listeners.end());
    EXPECT_NE(std::find(listeners.begin(), listeners.end(), static_cast<IBridgeListener*>(topMenu)), listeners.end());
}

TEST_F(LogicMainMenuTest, MenuCreateShowShowsTheMenuLoggedOutAndAsksThePlatform)
{
    logic->SendMsg(ChannelLogic::MenuCreateShow);
    RunFrames(1);
    EXPECT_TRUE(panel->ISDisplay());
    EXPECT_EQ(platform->logins, 1);
    EXPECT_TRUE(log.Contains("未登录，隐藏Map按钮"));
    EXPECT_TRUE(Shown(panel->mBtnLogin));
    for (auto* b : { panel->mBtnStart, panel->mBtnContinue, panel->mBtnReplay, panel->mBtnStore, panel->mBtnMap })
        EXPECT_FALSE(Shown(b));
    // The menu's own channel always logs in through the platform, even with a stored user.
    LogIn();
    logic->Login();
    EXPECT_EQ(platform->logins, 2);
}

TEST_F(LogicMainMenuTest, PlatformLoginReachesTheNovelAndTheReadingButtons)
{
    PlatformLogin(UserJson(42, "侦探"), NovelJson(1));

    auto login = Requests(10010);
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].Param("type"), std::to_string(static_cast<int>(eLoginType::TYPE_HOBEV)));
    EXPECT_EQ(login[0].Param("openid"), "platform-token");
    EXPECT_EQ(login[0].Param("userid"), "p-77");
    EXPECT_EQ(login[0].Param("nickname"), "读者");
    EXPECT_EQ(login[0].Param("sdk"), "hobev");
    // The menu came to the front before the server was asked.
    auto reads = ui->All<MsgBaseUI>(ChannelUI::UIShowRead);
    ASSERT_FALSE(reads.empty());
    EXPECT_FALSE(reads[0]->Show);
    ASSERT_EQ(ui->All<MsgSystemM>(ChannelUI::UISystemState).size(), 1u);
    EXPECT_FALSE(ui->All<MsgSystemM>(ChannelUI::UISystemState)[0]->Show);

    auto& config = GlobalGameConfig::Instance();
    ASSERT_TRUE(config.IsLogin());
    EXPECT_EQ(config.mConfigData.UserInfo->uid, 42);
    // Reading the file back shows that the user was written to disk and not just held in memory.
    EXPECT_NE(testkit::ReadAll(data.File("config.json")).find("\"uid\":42"), std::string::npos);
    EXPECT_EQ(Toasts(), std::vector<std::string> { "登录成功" });
    EXPECT_EQ(ui->All<MsgUIToast>(ChannelUI::UIShowToast)[0]->IconType, static_cast<int>(eToastIconType::TYPE_RIGHT));
    auto loginPanel = ui->All<MsgBaseUI>(ChannelUI::UIShowLogin);
    ASSERT_EQ(loginPanel.size(), 1u);
    EXPECT_FALSE(loginPanel[0]->Show);
    EXPECT_EQ(events, std::vector<std::string> { "user 42 侦探" });
    ASSERT_EQ(platform->ext.size(), 1u);
    // The recording platform notes a call as type, colon, text. Searching backwards from position
    // 0 is a prefix test, so "1:abc" gives 0 and passes, while "10:abc" does not.
    EXPECT_EQ(platform->ext[0].rfind("1:", 0), 0u);

    EXPECT_EQ(Requests(50100).size(), 1u);
    ASSERT_TRUE(config.mConfigData.NovelInfo);
    EXPECT_EQ(config.mConfigData.NovelInfo->isreading, 1);
    EXPECT_NE(testkit::ReadAll(data.File("config.json")).find("雾港疑案"), std::string::npos);
    EXPECT_TRUE(log.Contains("已登录，显示Map按钮"));
    EXPECT_TRUE(Shown(panel->mBtnStore));
    EXPECT_TRUE(Shown(panel->mBtnMap));
    EXPECT_FALSE(Shown(panel->mBtnLogin));
    EXPECT_FALSE(Shown(panel->mBtnStart));
    EXPECT_TRUE(Shown(panel->mBtnContinue));
    EXPECT_TRUE(Shown(panel->mBtnReplay));
    EXPECT_TRUE(panel->mPanelBtn->ActiveSelf());
}

TEST_F(LogicMainMenuTest, TheFirstLoginLetterShowsOnce)
{
    PlatformLogin(UserJson(42, "侦探"), NovelJson(0));
    EXPECT_TRUE(panel->mPanelEnvelope->ActiveSelf());
    // Checked while the letter is still open: the flag has to be used up by showing the letter,
    // not by closing it.
    EXPECT_EQ(GamePrefs::GetFirstFlag("sp_first_login"), 0);
    panel->mBtnCloseEnvelope->Press();
    EXPECT_FALSE(panel->mPanelEnvelope->ActiveSelf());

    PlatformLogin(UserJson(42, "侦探"), NovelJson(0));
    // The count spans both logins. It shows that the second one also got as far as the novel,
    // without which the hidden letter below would prove nothing.
    EXPECT_EQ(Requests(50100).size(), 2u);
    EXPECT_FALSE(panel->mPanelEnvelope->ActiveSelf());
}

TEST_F(LogicMainMenuTest, ARefusedLoginToastsAndReturnsToLoggedOut)
{
    struct Case {
        const char* answer;
        const char* toast;
    };
    // A refusal with a message shows that message. A success code with null data and a body that
    // is not JSON both fall back to the general text.
    for (auto [answer, toast] : std::initializer_list<Case> {
             { R"({"code":0,"msg":"账号已冻结","data":null})", "账号已冻结" },
             { R"({"code":1,"msg":"","data":null})", "操作失败" },
             { "<html>busy</html>", "操作失败" },
         }) {
        // Toasts of the previous round would otherwise be counted in this one.
        ui->got.clear();
        // A user is stored first, so being logged out afterwards has to be the work of the refused
        // login.
        LogIn(7);
        panel->ChangeLoginState();
        Answer(10010, { answer });
        logic->LoginSuc(PlatformUser());
        Settle();
        EXPECT_EQ(Toasts(), std::vector<std::string> { toast }) << answer;
        EXPECT_FALSE(GlobalGameConfig::Instance().IsLogin()) << answer;
        EXPECT_TRUE(Shown(panel->mBtnLogin)) << answer;
        EXPECT_FALSE(Shown(panel->mBtnMap)) << answer;
        EXPECT_TRUE(ui->All<MsgBaseUI>(ChannelUI::UIShowLogin).empty()) << answer;
    }
    // Holds for all three rounds together: without a user the novel is not asked for.
    EXPECT_TRUE(Requests(50100).empty());
}

TEST_F(LogicMainMenuTest, APlatformResultWithoutUserIsIgnored)
{
    logic->LoginSuc(PUserInfo {});
    RunFrames(2);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(ui->got.empty());
}

TEST_F(LogicMainMenuTest, NovelFailureOffersOnlyARetry)
{
    LogIn();
    // The first request gets the failure and the retry gets the novel, because the server drops an
    // answer once it is given as long as another one follows.
    Answer(50100, { R"({"code":0,"msg":"服务器忙","data":null})", NovelJson(1) });
    logic->DOGetNovelInfo();
    Settle();
    auto dialogs = Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->ShowText, "获取数据失败:服务器忙，点击重试");
    EXPECT_TRUE(dialogs[0]->ShowSure);
    EXPECT_FALSE(dialogs[0]->ShowFalse);
    EXPECT_FALSE(dialogs[0]->CanClickDismiss);
    EXPECT_FALSE(Shown(panel->mBtnContinue));

    // Calling the dialog's callback stands in for tapping its button, since the catcher takes the
    // message and no dialog is drawn.
    dialogs[0]->FunSure();
    Settle();
    EXPECT_EQ(Requests(50100).size(), 2u);
    // Still the dialog from the first failure; a second one would make this 2.
    EXPECT_EQ(Dialogs().size(), 1u);
    EXPECT_TRUE(Shown(panel->mBtnContinue));
    EXPECT_EQ(ui->All<MsgData<JNovelInfo>>(ChannelUI::UIShowMenuControl).size(), 1u);
}

TEST_F(LogicMainMenuTest, StartReadHandsTheAnswerToTheReaderThenHidesTheMenu)
{
    LogIn(42);
    panel->ShowMenu();
    Answer(50101, { R"({"code":1,"msg":"","data":{"chapterinfo":{"chapterid":3}}})" });
    // Positions are counted from the click on, so nothing sent while the menu was being shown can
    // blur the order checked below.
    watcher.Clear();
    panel->OnStartClick();
    Settle();
    auto req = Requests(50101);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Param("replay"), "0");
    auto shows = logicSide->All<MsgData<JStartRead>>(ChannelLogic::ShowRead);
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0]->data.chapterinfo.chapterid, 3);
    // The reader must have its data before the reading view opens. If the view's message were
    // missing, its position of -1 could not exceed the other one and the check would fail as well.
    int showRead = IndexOf(ChannelLogic::ShowRead), uiShowRead = IndexOf(ChannelUI::UIShowRead);
    ASSERT_GE(showRead, 0);
    EXPECT_GT(uiShowRead, showRead);
    EXPECT_TRUE(ui->All<MsgBaseUI>(ChannelUI::UIShowRead).back()->Show);
    // The menu fades rather than vanishing at once, so it is given half a second to go.
    RunFor(0.5);
    EXPECT_FALSE(panel->ISDisplay());
}

TEST_F(LogicMainMenuTest, AFreshStartRestartsTheReadingClock)
{
    struct Case {
        const char* data;
        bool fresh;
    };
    // An answer with a chapter counts as a fresh start and resets the clock to the current time.
    // One that carries a show or a store entry instead resumes, and the earlier time stays.
    for (auto [answerData, fresh] : std::initializer_list<Case> {
             { R"({"chapterinfo":{"chapterid":1}})", true },
             { R"({"showinfo":{"conid":12}})", false },
             { R"({"storeinfo":{"storeid":5}})", false },
         }) {
        LogIn(42);
        // Seeded again in each round, because a fresh start overwrites it. The key is the uid as
        // text and so has to match the user logged in above.
        GamePrefs::SetStartTime("42", "123");
        Answer(50101, { std::string(R"({"code":1,"msg":"","data":)") + answerData + "}" });
        panel->StartRead(0);
        Settle();
        EXPECT_EQ(GamePrefs::GetStartTime("42"), fresh ? std::to_string(now) : "123") << answerData;
    }
}

TEST_F(LogicMainMenuTest, AFailedStartToastsTheServersReason)
{
    LogIn();
    Answer(50101, { R"({"code":0,"msg":"章节未开放","data":null})" });
    panel->StartRead(0);
    Settle();
    EXPECT_EQ(Toasts(), std::vector<std::string> { "获取阅读信息错误：章节未开放" });
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "开始阅读错误：章节未开放"));
    EXPECT_TRUE(logicSide->All<MsgData<JStartRead>>(ChannelLogic::ShowRead).empty());
    // The list must be wholly empty: a failed start sends neither a show nor a hide for the
    // reading view, so the menu stays where it is.
    EXPECT_TRUE(ui->All<MsgBaseUI>(ChannelUI::UIShowRead).empty());
}

TEST_F(LogicMainMenuTest, LeavingTheMenuClearsTheStoredLogin)
{
    LogIn();
    engine::Node::Destroy(logic->GetNode());
    RunFrames(1);
    EXPECT_FALSE(GlobalGameConfig::Instance().IsLogin());
}
