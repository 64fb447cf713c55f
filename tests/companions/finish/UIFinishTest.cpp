/*
 * Opens the ending screen with endings and failures and checks what it shows, tracks, asks the
 * server and sends to other screens. Typically a test scripts the server, opens the screen with
 * ShowFinish, calls a click handler on the panel and lets frames or requests run before it reads
 * the records. A gated revive or reread takes the longest path: the first request leads to a
 * video, the reward is confirmed by its own request, and then the first request is sent again.
 * Records grow during a test, so later counts include earlier steps unless the test clears them.
 */
#include "companions/finish/UIFinish.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/media/Sprite.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "net/RequestRecords.h"
#include "net/payload/AesEncryptUtil.h"
#include "story/ReadingRecords.h"
#include "story/GamePrefs.h"
#include "tests/companions/finish/FinishFixture.h"

using namespace finishtest;

namespace {

// A null button counts as not shown, so a missing button and a hidden one give the same answer.
bool Shown(engine::Button* button) { return button && button->GetNode()->ActiveSelf(); }
// Gives an empty name for a null image or one without a sprite, so a missing picture fails the
// comparison with a path instead of crashing the test.
std::string Picture(engine::Image* image) { return image && image->GetSprite() ? image->GetSprite()->name : ""; }

// All kinds go through the same open panel one after another, so each face must also undo what the
// face before it showed: the failure rows come last and have to hide the menu, maker and group
// buttons that the endings used.
TEST_F(FinishTest, EachFaceShowsItsPicturesButtonsAndEvent)
{
    struct Case {
        const char* what;
        MsgUIFinish msg;
        const char* back;
        const char* title;
        const char* event;
        bool chapterKeys;
        bool revive, reviveText; // revive button shown; its text is "继续" (else "原地复活")
        bool failureButtons;
    };
    const Case cases[] = {
        { "pause", Ending(1), "Read/main_interface_bg", "Read/ending_wwdx_title", "#end_pause", true, false, false, false },
        { "branch", Ending(2), "Read/main_interface_bg", "Read/ending_otherend_title", "#end_branch", true, false, false, false },
        { "all", Ending(3), "Read/main_interface_bg", "Read/ending_end_title", "#end_all", false, false, false, false },
        { "goes on", Ending(4, 9), "Read/main_interface_bg", "Read/ending_otherend_title", "#end_branch_continue", true, true, true, false },
        { "death", Failure(4), "Read/ending_dead_bg", "Read/ending_dead_title", "#end_dead", true, true, false, true },
        { "adventure", Failure(6), "Read/ending_failure_bg", "Read/ending_failure_title", "#end_adventurefail", true, true, false, true },
    };
    for (const auto& c : cases) {
        // The events of the previous face must go first, because the check below wants exactly one
        // event for each opening.
        events.clear();
        ShowFinish(c.msg);
        EXPECT_TRUE(panel->ISDisplay()) << c.what;
        EXPECT_EQ(panel->mTVDesc->Text(), c.msg.Title) << c.what;
        EXPECT_EQ(Picture(panel->mIVBack), c.back) << c.what;
        EXPECT_EQ(Picture(panel->mIVTitle), c.title) << c.what;
        EXPECT_EQ(Shown(panel->mBtnRevive), c.revive) << c.what;
        // The label matters only while the button is shown; the rows that hide it leave reviveText
        // false without expecting any text.
        if (c.revive) {
            EXPECT_EQ(panel->mBtnRevived->Text(), c.reviveText ? "继续" : "原地复活") << c.what;
        }
        for (auto* b : { panel->mBtnReadStore, panel->mBtnRetry })
            EXPECT_EQ(Shown(b), c.failureButtons) << c.what;
        // These three are the reverse of the failure buttons: a face offers one set or the other,
        // never both.
        for (auto* b : { panel->mBtnJumpMenu, panel->mBtnMaker, panel->mBtnGroup })
            EXPECT_EQ(Shown(b), !c.failureButtons) << c.what;
        // This stops the test when no event came, since the next lines read events[0].
        ASSERT_EQ(events.size(), 1u) << c.what;
        EXPECT_EQ(events[0].name, c.event);
        // The "#end_all" event must carry neither key, while the other five carry both. The count
        // is checked before at() is used, because at() throws for a missing key.
        EXPECT_EQ(events[0].values.count("#cid"), c.chapterKeys ? 1u : 0u) << c.what;
        EXPECT_EQ(events[0].values.count("#bid"), c.chapterKeys ? 1u : 0u) << c.what;
        if (c.chapterKeys) {
            EXPECT_EQ(events[0].values.at("#cid"), std::to_string(c.msg.ChapterID)) << c.what;
            EXPECT_EQ(events[0].values.at("#bid"), std::to_string(c.msg.BranchID)) << c.what;
        }
    }
    // Kind 2 is shown first to put a known title picture in place. Kind 7 has no picture of its
    // own, so finding the same title afterwards shows that the unknown kind left it alone.
    ShowFinish(Ending(2));
    events.clear();
    ShowFinish(Ending(7));
    EXPECT_TRUE(events.empty()) << "an unknown kind tracks nothing";
    EXPECT_EQ(Picture(panel->mIVTitle), "Read/ending_otherend_title") << "and keeps the title picture";
}

TEST_F(FinishTest, AnEndingsTimeCountsFromTheReadersStoredStart)
{
    // The clock is read before any ending opens, so the time an ending counts can only be equal to
    // or longer than the offset stored below, as long as the system clock isn't set back.
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    struct Case {
        std::string stored;
        const char* duration;
    };
    // The first start lies 3723000 ms back: 3600000 for one hour, 120000 for two minutes and 3000
    // for three seconds. Its text is only a description and is never compared; the expected text
    // is built from the counted time further down.
    const Case cases[] = {
        { std::to_string(now - 3723000), "1小时2分钟3秒 (or a second or so more)" },
        { std::to_string(now + 3600000), "" }, // a start in the future counts as now
        { "0", "0" },                          // none recorded
    };
    for (const auto& c : cases) {
        // The start is stored under the reader's id as text in milliseconds, and it has to be
        // there before the screen opens and works out the time.
        GamePrefs::SetStartTime(std::to_string(kUid), c.stored);
        events.clear();
        ShowFinish(Failure());
        ASSERT_EQ(events.size(), 1u);
        // Both special starts report a time of "0", but the duration tells them apart: "0" when no
        // start is recorded and an empty text when the start lies in the future.
        if (c.stored == "0" || c.duration[0] == 0) {
            EXPECT_EQ(events[0].values.at("#duration"), c.duration) << c.stored;
            EXPECT_EQ(events[0].values.at("#time"), "0") << c.stored;
            continue;
        }
        // A busy machine may pass a second or more before the ending reads
        // the clock: the duration is the one of the time it counted.
        const int64_t counted = std::stoll(events[0].values.at("#time"));
        ASSERT_GE(counted, 3723000) << c.stored;
        // The upper bound is 3780000 ms, exactly 1 hour 3 minutes. Below it the hour and minute
        // parts stay at 1 and 2, so only the seconds have to be worked out.
        ASSERT_LT(counted, 3723000 + 57000) << "well under a minute passed";
        // 3720 is one hour and two minutes in seconds. A counted time of 3724500 ms gives 3724 -
        // 3720 = 4, so the text must end in 4秒; the division drops the half second.
        EXPECT_EQ(events[0].values.at("#duration"), "1小时2分钟" + std::to_string(counted / 1000 - 3720) + "秒") << c.stored;
    }
}

// The times add up: the checks fall at 0.45 s, 1.5 s and 2.7 s after opening, which is before the
// fade, near its middle and after its end.
TEST_F(FinishTest, TitleLineAndTextFadeInAfterHalfASecond)
{
    ShowFinish(Failure());
    EXPECT_FLOAT_EQ(panel->mIVTitle->GetColor().a, 0);
    EXPECT_FLOAT_EQ(panel->mIVLine->GetNode()->Rect().localScale.x, 0);
    RunFor(0.45);
    EXPECT_FLOAT_EQ(panel->mIVTitle->GetColor().a, 0) << "nothing moves for half a second";
    RunFor(1.05);
    // The range is wide on purpose: at 1.5 s the title must be partly faded in, but the exact
    // value depends on how the frames fall.
    EXPECT_GT(panel->mIVTitle->GetColor().a, 0.3f);
    EXPECT_LT(panel->mIVTitle->GetColor().a, 0.7f);
    RunFor(1.2);
    EXPECT_FLOAT_EQ(panel->mIVTitle->GetColor().a, 1);
    EXPECT_FLOAT_EQ(panel->mTVDesc->GetColor().a, 1);
    EXPECT_FLOAT_EQ(panel->mIVLine->GetNode()->Rect().localScale.x, 1);

    // Reopening must start the fades afresh. The text stood at full alpha a moment ago, so an
    // alpha of 0 after three seconds shows that it was reset and then left out.
    auto silent = Ending(1);
    silent.Title.clear();
    ShowFinish(silent);
    RunFor(3);
    EXPECT_FLOAT_EQ(panel->mTVDesc->GetColor().a, 0) << "an empty text is not faded in";
    EXPECT_FLOAT_EQ(panel->mIVTitle->GetColor().a, 1);

    // The lambda builds a message that differs from a default one only in Show, which is what asks
    // the screen to close.
    source->SendMsg(MsgUIFinish([] { MsgUIFinish m; m.Show = false; return m; }()));
    RunFor(1.1);
    EXPECT_FALSE(panel->ISDisplay());
    // The closed screen lets go of its message, so nothing from the last ending, its ActionHide
    // included, stays behind in the panel.
    EXPECT_FALSE(panel->mMsg);
    EXPECT_FLOAT_EQ(panel->mIVLine->GetNode()->Rect().localScale.x, 0) << "the line shrinks as the screen goes";
}

TEST_F(FinishTest, ASideEndingGoesOnFromContinueOnlyAndOnlyOnce)
{
    // One counter serves every step below, so a wrong call in any of them shows up in the next
    // check.
    int goOn = 0;
    auto side = Ending(4, 9);
    side.ActionHide = [&] { ++goOn; };

    // Going home, loading a slot (whose screen closes this one) or a close
    // never continues the story behind the menu.
    ShowFinish(side);
    panel->OnJumpMenuClick();
    RunFrames(1);
    ShowFinish(side);
    MsgUIFinish close;
    close.Show = false;
    source->SendMsg(close);
    RunFrames(1);
    ShowFinish(side);
    panel->Hide();
    RunFrames(1);
    // A frame was run after each of the three ways out, so a call put off until the next frame
    // would have been counted too.
    EXPECT_EQ(goOn, 0);

    ShowFinish(side);
    panel->OnReviveClick();
    // The second click comes before any frame has run, while the screen is still up. The action
    // must already be used up by then, or the count would reach 2.
    panel->OnReviveClick();
    RunFor(0.5);
    EXPECT_EQ(goOn, 1);
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_TRUE(Commands().empty()) << "continuing asks the server nothing";

    // A plain ending's action is never taken.
    auto plain = Ending(2);
    plain.ActionHide = [&] { ++goOn; };
    ShowFinish(plain);
    panel->OnJumpMenuClick();
    RunFrames(1);
    EXPECT_EQ(goOn, 1);
}

TEST_F(FinishTest, AGatedReviveWaitsForTheRewardThenRevives)
{
    // The answers are used in order: the first revive request is told a reward is needed, and the
    // one sent after the video succeeds.
    Answer(60110, { kGated, kRevived });
    ShowFinish(Failure());
    panel->OnReviveClick();
    Settle();
    ASSERT_EQ(platform->ads, std::vector<std::string> { kReviveAd });
    // The flag says which feature the running video belongs to; the reward report carries only a
    // status, so this and the pending reward are what tie it to the revive.
    EXPECT_EQ(Bridge::Flag, eBridgeFlag::FLAG_AD_RELIVE);
    EXPECT_EQ(panel->PendingReward(), UIFinish::ePendingReward::REVIVE);
    EXPECT_TRUE(panel->ISDisplay());
    EXPECT_TRUE(logic->All<MsgBase>(ChannelLogic::ShowReadWithRevive).empty()) << "nothing changes until the reward";

    EXPECT_EQ(Commands(), (std::vector<std::string> { "60110" })) << "starting the video earns nothing";

    PlayVideo(true);
    Settle();
    // The reward adds two requests to the first: 60111 confirms it, then 60110 asks for the revive
    // again. The confirmation must come first, since the server gates the revive on it.
    EXPECT_EQ(Commands(), (std::vector<std::string> { "60110", "60111", "60110" }));
    // The request's fields travel encrypted in its "data" parameter, so they are decrypted and
    // parsed before they can be compared.
    auto sure = engine::json::Parse<ReqSureShareInfo>(AesEncryptUtil::Decrypt(Requests(60111).at(0).Param("data")).Value());
    ASSERT_TRUE(sure);
    EXPECT_EQ(sure->type, eSureShareType::TYPE_DEAD);
    EXPECT_EQ(sure->actype, eActionType::TYPE_AD);
    EXPECT_EQ(sure->chapterid, 12);
    EXPECT_EQ(sure->branchid, 3);
    auto revive = engine::json::Parse<ReqReviveInfo>(AesEncryptUtil::Decrypt(Requests(60110).at(1).Param("data")).Value());
    ASSERT_TRUE(revive);
    EXPECT_EQ(revive->chapterid, 12);
    EXPECT_EQ(revive->branchid, 3);
    EXPECT_EQ(revive->actype, 1);

    auto reads = logic->All<MsgData<JStartRead>>(ChannelLogic::ShowReadWithRevive);
    ASSERT_EQ(reads.size(), 1u);
    // The requests name chapter 12, where the reader failed, but reading goes on at chapter 11, so
    // the screen must pass on the server's answer and not its own chapter.
    EXPECT_EQ(reads[0]->data.chapterinfo.chapterid, 11);
    EXPECT_EQ(reads[0]->data.showinfo.conid, 1105);
    auto shows = ui->All<MsgBaseUI>(ChannelUI::UIShowRead);
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_TRUE(shows[0]->Show);
    RunFor(0.5);
    EXPECT_FALSE(panel->ISDisplay());

    // A reward nobody waits for (a second report) buys nothing.
    Bridge::Flag = eBridgeFlag::FLAG_AD_RELIVE;
    AdStatus(eADStatus::STATUS_WARD);
    Settle();
    EXPECT_EQ(Commands().size(), 3u);
}

// Reread and revive share the video and the 60111 confirmation, so the pending reward has to
// remember which request to repeat: here 50254 again, not 60110.
TEST_F(FinishTest, ARereadThatNeededARewardIsRereadNotRevived)
{
    Answer(50254, { kGated, kReread });
    ShowFinish(Failure());
    panel->OnRereadClick();
    RunFrames(1);
    auto dialogs = ui->All<MsgUIDialog>(ChannelUI::UIShowDialogSure);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->ShowText, "是否确定重读本章？");
    EXPECT_TRUE(dialogs[0]->CanClickDismiss);
    EXPECT_TRUE(Commands().empty()) << "nothing is sent before the confirmation";
    // Calling FunSure stands for the reader's tap on the confirm button; only this callback sends
    // the request.
    dialogs[0]->FunSure();
    Settle();
    EXPECT_EQ(Requests(50254).at(0).Param("chapterid"), "12");
    EXPECT_EQ(panel->PendingReward(), UIFinish::ePendingReward::REREAD);

    PlayVideo(true);
    Settle();
    EXPECT_EQ(Commands(), (std::vector<std::string> { "50254", "60111", "50254" }));
    auto reads = logic->All<MsgData<JStartRead>>(ChannelLogic::ShowReadWithRevive);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0]->data.chapterinfo.chapterid, 12);
}

TEST_F(FinishTest, BadAnswersLeaveTheScreenUpWithAToast)
{
    // For rows with status 200, toasts lists exactly what must be told, in order; an empty list
    // means that nothing may be said.
    struct Case {
        const char* what;
        std::string answer;
        int status;
        std::vector<std::string> toasts;
    };
    const std::vector<Case> cases {
        { "refused", R"({"code":1010,"msg":"当前没有可以复活的结局"})", 200, { "当前没有可以复活的结局" } },
        { "no chapter", R"({"code":1,"msg":"","data":{"chapterinfo":{"chapterid":0}}})", 200, { "数据错误" } },
        { "no data", R"({"code":1,"msg":"好"})", 200, { "好" } },
        { "share only", kShareOnly, 200, {} },
        { "unreadable", "<html>", 200, { "数据解析失败" } },
        { "server down", "", 502, {} },
    };
    for (const auto& c : cases) {
        // Messages recorded for one case must not count towards the next one's toasts.
        ui->got.clear();
        // Answer scripts a body for one command, so the failing status needs a handler of its own.
        // The handler holds a copy of the case and doesn't depend on the loop variable.
        if (c.status == 200)
            Answer(60110, { c.answer });
        else
            server.On([c](const httplib::Request&, httplib::Response& res) { res.status = c.status; });
        ShowFinish(Failure());
        panel->OnReviveClick();
        Settle();
        // A failed request produces a toast whose wording isn't listed in the table, so only the
        // number of toasts is checked.
        if (c.status == 200)
            EXPECT_EQ(Toasts(), c.toasts) << c.what;
        else
            EXPECT_EQ(Toasts().size(), 1u) << c.what << ": the request's failure is told";
        EXPECT_TRUE(panel->ISDisplay()) << c.what;
        EXPECT_TRUE(platform->ads.empty()) << c.what << ": no advertisement";
        EXPECT_TRUE(logic->All<MsgBase>(ChannelLogic::ShowReadWithRevive).empty()) << c.what;
    }
}

TEST_F(FinishTest, AFailedRewardConfirmationToastsAndTheReaderMayTryAgain)
{
    Answer(60110, { kGated });
    Answer(60111, { R"({"code":1010,"msg":"奖励无效"})" });
    ShowFinish(Failure());
    panel->OnReviveClick();
    Settle();
    PlayVideo(true);
    Settle();
    ASSERT_FALSE(Toasts().empty());
    // The toast joins the fixed 复活失败 with the server's own message, 奖励无效.
    EXPECT_EQ(Toasts().back(), "复活失败奖励无效");
    EXPECT_EQ(Commands(), (std::vector<std::string> { "60110", "60111" })) << "the revive is not sent again";
    EXPECT_TRUE(panel->ISDisplay());

    // A video closed early earns nothing and forgets the wait.
    Answer(60110, { kGated });
    // The refused reward must leave the screen ready for another try: this click sends the third
    // request, which is gated again and starts a new video.
    panel->OnReviveClick();
    Settle();
    PlayVideo(false);
    EXPECT_EQ(panel->PendingReward(), UIFinish::ePendingReward::NONE);
    AdStatus(eADStatus::STATUS_WARD);
    Settle();
    EXPECT_EQ(Commands().size(), 3u) << "a stray reward report buys nothing";

    // Another screen's reward is not ours.
    panel->OnReviveClick();
    Settle();
    // The flag is changed only after the requests have settled, because starting the revive's
    // video sets it to FLAG_AD_RELIVE.
    Bridge::Flag = eBridgeFlag::FLAG_AD_ASK_TIP;
    AdStatus(eADStatus::STATUS_WARD);
    Settle();
    // The fourth request is the click's own. The foreign reward adds none and leaves the wait in
    // place, so the revive's own reward could still arrive.
    EXPECT_EQ(Commands().size(), 4u);
    EXPECT_EQ(panel->PendingReward(), UIFinish::ePendingReward::REVIVE);
}

TEST_F(FinishTest, TheOtherButtonsSendTheirScreens)
{
    auto ending = Ending(3);
    // The egg chapter only passes through this screen: the maker message must carry the same id
    // that the ending brought.
    ending.eggchapterinfo.chapterid = 99;
    ending.eggchapterinfo.title = "彩蛋";
    ShowFinish(ending);
    panel->OnMakerClick();
    panel->OnGroupClick();
    RunFrames(1);
    auto makers = ui->All<MsgMaker>(ChannelUI::UIShowMaker);
    ASSERT_EQ(makers.size(), 1u);
    EXPECT_EQ(makers[0]->eggchapterinfo.chapterid, 99);
    EXPECT_EQ(platform->groups, std::vector<std::string> { "group-key 123456" });

    panel->OnJumpMenuClick();
    RunFrames(1);
    auto shows = ui->All<MsgBaseUI>(ChannelUI::UIShowRead);
    ASSERT_EQ(shows.size(), 1u);
    // Going home hides the reading screen as well as showing the menu; without this message the
    // story would stay up behind it.
    EXPECT_FALSE(shows[0]->Show);
    EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::MenuShow).size(), 1u);
    RunFor(0.5);
    EXPECT_FALSE(panel->ISDisplay());

    ShowFinish(Failure());
    panel->OnReadStoreClick();
    RunFrames(1);
    auto stores = ui->All<MsgUIStore>(ChannelUI::UIShowStore);
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0]->Type, 1);
    EXPECT_TRUE(stores[0]->Show);
}

TEST_F(FinishTest, WithoutAReaderItContinuesAndRevivesByItself)
{
    // With mAutoAct set, the screen acts by itself after AUTO_SECONDS; the extra 0.1 s carries
    // each run just past that moment.
    panel->mAutoAct = true;
    int goOn = 0;
    auto side = Ending(4, 9);
    side.ActionHide = [&] { ++goOn; };
    ShowFinish(side);
    RunFor(UIFinish::AUTO_SECONDS + 0.1);
    EXPECT_EQ(goOn, 1);

    // The server grants the revive at once here, so no video stands between the automatic click
    // and the reading message.
    Answer(60110, { kRevived });
    ShowFinish(Failure());
    RunFor(UIFinish::AUTO_SECONDS + 0.1);
    Settle();
    EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::ShowReadWithRevive).size(), 1u);

    ShowFinish(Ending(3));
    RunFor(UIFinish::AUTO_SECONDS + 0.1);
    Settle();
    EXPECT_TRUE(panel->ISDisplay()) << "an ending is left for the run to end at";
}

TEST_F(FinishTest, ScreenshotsOfBothFaces)
{
    ASSERT_TRUE(engine::BuiltinPictures::Exists("Read/ending_dead_bg")) << "no built-in pictures in "
                                                                       << engine::BuiltinPictures::AssetsFolder();
    // The size is fixed before anything is shown, so the layout, the pixel at (20, 20) and the
    // title's rectangle don't depend on an earlier size.
    engine::UISystem::Instance().SetScreenSize(1280, 720);
    struct Case {
        const char* file;
        MsgUIFinish msg;
    };
    for (const auto& c : { Case { "finish_dead.png", Failure(4) }, Case { "finish_ending_all.png", Ending(3) },
             Case { "finish_side_goes_on.png", Ending(4, 9) } }) {
        ShowFinish(c.msg);
        // Three seconds outlast the fade-in; a shot taken earlier could catch a title that is
        // still transparent.
        RunFor(3);
        engine::SoftwareRenderTarget target(engine::SoftwareRenderTarget::eAttach::OnDemand);
        ASSERT_TRUE(target.Ok());
        target.Render();
        auto shot = target.Capture();
        ASSERT_TRUE(shot);
        std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts" / "companions";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot->SavePNG((dir / c.file).string()).Ok());
        // The title picture stands out from the background above the text.
        engine::Rect title = engine::UISystem::Instance().ScreenRectOf(panel->mIVTitle->GetNode());
        auto back = shot->GetPixel(20, 20);
        int ink = 0;
        for (int y = int(title.y); y < int(title.YMax()); y += 2)
            for (int x = int(title.x); x < int(title.XMax()); x += 2) {
                auto p = shot->GetPixel(x, y);
                // The comparison is made before the addition, so each sample adds 1 or 0. Channels
                // that differ by 25 each sum to 75 and count; 20 each gives exactly 60 and does
                // not.
                ink += std::abs(p.r - back.r) + std::abs(p.g - back.g) + std::abs(p.b - back.b) > 60;
            }
        // Every second pixel is sampled in both directions, so 200 samples stand for roughly 800
        // pixels of title.
        EXPECT_GT(ink, 200) << c.file;
    }
}

} // namespace
