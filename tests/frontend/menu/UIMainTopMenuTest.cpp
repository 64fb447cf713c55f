/*
 * Checks the top bar of the main menu: when its side-story, age-notice and store buttons show, and
 * what a press sets off. Config or channel is set before panel->ShowMenu(), which refreshes the
 * buttons, and then the test acts on topMenu; the age notice instead gets a component of its own.
 * Results are read from the toasts, dialogs and messages the fixture caught and from the requests
 * its scripted server saw. GlobalGameConfig and the caught messages live on between the rounds of
 * a loop, so rounds that count messages clear them first.
 */
#include "frontend/menu/UIMainTopMenu.h"

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "net/NetEnvironment.h"
#include "net/payload/AesEncryptUtil.h"
#include "tests/frontend/menu/MenuFixture.h"

using menutest::MenuTest;

namespace {
class UIMainTopMenuTest : public MenuTest {
protected:
    // Appends a record and never replaces one, so a loop that calls this clears mResData.lines
    // first. The side story finds its title and share data here by lineid. Without withShare the
    // shareinfo keeps its defaults, which ends in the toast 获取分享数据失败.
    void AddLine(int lineid, bool withShare, const char* title = "守钟人的夜")
    {
        JLineInfo line;
        line.lineid = lineid;
        line.title = title;
        if (withShare) {
            line.shareinfo.title = "雾港番外";
            line.shareinfo.url = "https://share.example/dlc";
        }
        GlobalGameConfig::Instance().mResData.lines.push_back(line);
    }
    PShareInfo Share(int flag)
    {
        PShareInfo info;
        info.flag = flag;
        return info;
    }
};
}

TEST_F(UIMainTopMenuTest, TheSideStoryButtonNeedsASideStory)
{
    struct Case {
        bool configured;
        int dlcid;
        bool shown;
    };
    for (auto [configured, dlcid, shown] : std::initializer_list<Case> { { false, 0, false }, { true, 0, false }, { true, -1, false }, { true, 3, true } }) {
        // Dropped in each round, so the unconfigured case has no config at all. A missing config,
        // a dlcid of 0 and one of -1 all hide the button; 3 shows it.
        GlobalGameConfig::Instance().mConfigData.config.reset();
        if (configured)
            SetServerConfig(dlcid);
        panel->ShowMenu();
        EXPECT_EQ(Shown(topMenu->mBtnDlc), shown) << dlcid;
        EXPECT_EQ(topMenu->mMenuMonoBase, panel);
    }
}

TEST_F(UIMainTopMenuTest, TheAgeNoticeShowsItsContentFileOrIsHidden)
{
    const std::string& file = ageNoticeFile;
    struct Case {
        const char* content; // null: no file
        bool shown;
        const char* text;
    };
    // White space alone counts as no notice, and the line breaks around a real text do not reach
    // the dialog.
    for (auto [content, shown, text] : std::initializer_list<Case> {
             { nullptr, false, "" },
             { " \n\n", false, "" },
             { "\n本作品适合12岁以上的读者。\n", true, "本作品适合12岁以上的读者。" },
         }) {
        SCOPED_TRACE(content ? content : "(no file)");
        std::filesystem::remove(file);
        if (content) {
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            std::ofstream(file, std::ios::binary) << content;
        }
        ui->got.clear();
        // The notice loads in the frames after the component is created, so each file needs a new
        // component.
        auto* top = engine::Node::Create("TopMenu")->AddComponent<UIMainTopMenu>();
        top->mBtnAge = engine::Node::Create("BtnAge", top->GetNode())->AddComponent<engine::Button>();
        // Hidden by hand, so that a visible button can only come from a loaded notice.
        top->mBtnAge->GetNode()->SetActive(false);
        // Loading takes an unknown number of frames, so wait for either outcome: the button
        // appears or the failure is logged.
        ASSERT_TRUE(RunUntil([&] { return Shown(top->mBtnAge) || log.Contains(engine::eLogLevel::Warning, "适龄提示读取失败"); }, 30));
        EXPECT_EQ(Shown(top->mBtnAge), shown);
        // Called directly, even while the button is hidden, to show that a tap without a notice
        // opens nothing.
        top->OnAgeClick();
        RunFrames(1);
        auto dialogs = Dialogs();
        ASSERT_EQ(dialogs.size(), shown ? 1u : 0u) << "a tap shows the notice, and only when there is one";
        if (shown) {
            EXPECT_EQ(dialogs[0]->ShowText, text);
            EXPECT_FALSE(dialogs[0]->ShowFalse) << "one button closes it";
            EXPECT_TRUE(dialogs[0]->CanClickDismiss);
        }
        // A warning left from this round would end the next round's wait at once.
        log.Clear();
        engine::Node::Destroy(top->GetNode());
        RunFrames(1);
    }
}

TEST_F(UIMainTopMenuTest, TheMoreButtonBelongsToOneStore)
{
    // "oppo" comes last on purpose: it leaves mIVMore visible for the presses below.
    for (std::string channel : { "hykb", "oppo" }) {
        NetEnvironment::Instance().SubChannel = [channel] { return channel; };
        panel->ShowMenu();
        EXPECT_EQ(Shown(topMenu->mIVMore), channel == "oppo") << channel;
    }
    topMenu->mIVMore->Press();
    // The second press follows in the same frame and must be swallowed, so ext holds a single
    // "4:".
    topMenu->mIVMore->Press();
    EXPECT_EQ(platform->ext, std::vector<std::string> { "4:" });
}

TEST_F(UIMainTopMenuTest, TheSideStoryAsksTheLoggedInReaderHowToStart)
{
    SetServerConfig(3);
    panel->ShowMenu();
    topMenu->mBtnDlc->Press();
    RunFrames(1);
    EXPECT_EQ(Toasts(), std::vector<std::string> { "请先登录噢~" });
    EXPECT_TRUE(Dialogs().empty());

    // No new ShowMenu is needed after this: the login is looked at when the button is pressed.
    LogIn();
    // The side story is named by its line record; a record without a title names none.
    struct Case {
        const char* title;
        const char* text;
    };
    for (auto [title, text] : std::initializer_list<Case> {
             { "钟楼", "番外剧情《钟楼》\n(内含部分剧透，建议一周目通关后再阅读)" },
             { "", "番外剧情\n(内含部分剧透，建议一周目通关后再阅读)" },
         }) {
        ui->got.clear();
        // A second record with lineid 3 would leave it open which title the dialog takes.
        GlobalGameConfig::Instance().mResData.lines.clear();
        AddLine(3, true, title);
        topMenu->mBtnDlc->Press();
        RunFrames(1);
        ASSERT_EQ(Dialogs().size(), 1u);
        EXPECT_EQ(Dialogs()[0]->ShowText, text);
    }
    // Code 0 refuses the read, so no story opens and both answers of the dialog can be tried in
    // turn.
    Answer(50101, { R"({"code":0,"msg":"稍后","data":null})" });
    auto dialogs = Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0]->CanClickDismiss);
    EXPECT_EQ(dialogs[0]->LeftText, "重头开始");
    EXPECT_EQ(dialogs[0]->RightText, "开始阅读");
    // Tapping outside closes it without reading.
    EXPECT_FALSE(dialogs[0]->FunDismiss);

    // FunSure starts over (replay=1) and FunCancle reads on (replay=0), so "cancel" is a real
    // choice here too. Settling after each keeps the two requests in order.
    dialogs[0]->FunSure();
    Settle();
    dialogs[0]->FunCancle();
    Settle();
    auto req = Requests(50101);
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0].Param("replay"), "1");
    EXPECT_EQ(req[1].Param("replay"), "0");
    EXPECT_EQ(req[0].Param("lineid"), "3");
}

TEST_F(UIMainTopMenuTest, AnOpenSideStoryStartsReading)
{
    SetServerConfig(3);
    LogIn();
    panel->ShowMenu();
    Answer(50101, { R"({"code":1,"msg":"","data":{"chapterinfo":{"chapterid":900}}})" });
    topMenu->StartRead(0);
    Settle();
    EXPECT_TRUE(GlobalGameConfig::Instance().IsDlc);
    // Reading opens through two messages: ShowRead carries the start data to the logic side,
    // UIShowRead brings up the reading panel.
    auto shows = logicSide->All<MsgData<JStartRead>>(ChannelLogic::ShowRead);
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0]->data.chapterinfo.chapterid, 900);
    auto reads = ui->All<MsgBaseUI>(ChannelUI::UIShowRead);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_TRUE(reads[0]->Show);
}

TEST_F(UIMainTopMenuTest, ALockedSideStoryAsksForAShare)
{
    struct Case {
        const char* answer;
        bool lineHasShare;
        bool sharePanel;
        const char* toast;
    };
    // Code 30200 leads to the share panel if the line record has share data. Another code puts the
    // server's msg behind a prefix: 500 with 维护中 gives 获取阅读信息错误：维护中. The null toast in the first
    // row is never read, because that row takes the sharePanel branch.
    for (auto [answer, lineHasShare, sharePanel, toast] : std::initializer_list<Case> {
             { R"({"code":30200,"msg":"未解锁","data":null})", true, true, nullptr },
             { R"({"code":30200,"msg":"未解锁","data":null})", false, false, "获取分享数据失败" },
             { R"({"code":500,"msg":"维护中","data":null})", true, false, "获取阅读信息错误：维护中" },
         }) {
        ui->got.clear();
        GlobalGameConfig::Instance().mResData.lines.clear();
        AddLine(3, lineHasShare);
        SetServerConfig(3);
        LogIn();
        panel->ShowMenu();
        Answer(50101, { answer });
        topMenu->StartRead(1);
        Settle();
        auto shares = ui->All<MsgShare>(ChannelUI::UIShowShare);
        ASSERT_EQ(shares.size(), sharePanel ? 1u : 0u) << answer;
        if (sharePanel) {
            EXPECT_TRUE(shares[0]->Show);
            EXPECT_EQ(shares[0]->ShowText, "番外剧情《守钟人的夜》\n首次阅读需要分享解锁噢~");
            EXPECT_EQ(shares[0]->ShareInfo.url, "https://share.example/dlc");
            EXPECT_TRUE(Toasts().empty());
        } else {
            EXPECT_EQ(Toasts(), std::vector<std::string> { toast }) << answer;
        }
        EXPECT_FALSE(GlobalGameConfig::Instance().IsDlc);
    }
}

TEST_F(UIMainTopMenuTest, OnlyTheSideStoryShareIsConfirmed)
{
    SetServerConfig(3);
    LogIn();
    panel->ShowMenu();
    // Shares made for other purposes end up in ShareSuc too; they must send no request and leave
    // the share panel alone.
    for (int flag : { 0, 1, 2, 3, 5 }) {
        topMenu->ShareSuc(Share(flag));
        RunFrames(2);
        EXPECT_TRUE(server.Requests().empty()) << flag;
        EXPECT_TRUE(ui->All<MsgShare>(ChannelUI::UIShowShare).empty()) << flag;
    }

    topMenu->ShareSuc(Share(eBridgeFlag::FLAG_SHARE_DLC_UNLOCK));
    Settle();
    auto shares = ui->All<MsgShare>(ChannelUI::UIShowShare);
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_FALSE(shares[0]->Show);
    auto sure = Requests(60111);
    ASSERT_EQ(sure.size(), 1u);
    // The data parameter travels encrypted, so it is decrypted before its fields can be looked
    // for.
    auto plain = AesEncryptUtil::Decrypt(sure[0].Param("data"));
    ASSERT_TRUE(plain) << plain.Error();
    EXPECT_NE(plain.Value().find(R"("type":10)"), std::string::npos) << plain.Value();
    EXPECT_NE(plain.Value().find(R"("actype":2)"), std::string::npos) << plain.Value();
    EXPECT_NE(plain.Value().find(R"("lineid":3)"), std::string::npos) << plain.Value();
    // Confirmed: the reader is offered the side story again.
    EXPECT_EQ(Toasts(), std::vector<std::string> { "分享成功" });
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0]->LeftText, "重头开始");
}

TEST_F(UIMainTopMenuTest, AFailedShareConfirmationToastsTheReason)
{
    SetServerConfig(3);
    LogIn();
    panel->ShowMenu();
    Answer(60111, { R"({"code":0,"msg":"次数已用完","data":null})" });
    topMenu->ShareSuc(Share(eBridgeFlag::FLAG_SHARE_DLC_UNLOCK));
    Settle();
    auto toasts = Toasts();
    ASSERT_FALSE(toasts.empty());
    // The server's reason is joined straight to the prefix 获取提示失败. Just the last toast is
    // compared, so earlier ones do not matter.
    EXPECT_EQ(toasts.back(), "获取提示失败次数已用完");
    EXPECT_TRUE(Dialogs().empty());
}
