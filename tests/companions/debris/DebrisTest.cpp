// The clue screens: the collect panel, the clue panel and its logic, the
// countdown and the result, against a scripted server.
#include <gtest/gtest.h>

#include "companions/debris/ItemClueHelper.h"
#include "companions/debris/LogicDebris.h"
#include "companions/debris/UIClueAnaCountDown.h"
#include "companions/debris/UIClueAnaResultHelper.h"
#include "companions/debris/UICollectDebris.h"
#include "companions/debris/UIDebris.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Toggle.h"
#include "framework/DwpoString.h"
#include "framework/Prefabs.h"
#include "framework/UIStateHelper.h"
#include "platform/BridgeRecords.h"
#include "reading/AskTipHelper.h"
#include "reading/ReadEnums.h"
#include "story/Constant.h"
#include "tests/companions/debris/DeskFixture.h"

using desktest::Fail;
using desktest::Ok;
using engine::Node;

namespace {

constexpr int kChapter = 2001, kCon = 2001021;
// The ids 12, 7, 30 are not sorted, so a test can tell the received order from a numeric one.
// Fragment 7 is the only one already read and the only one without a rolename, which makes it the
// counterexample for the unread mark and the name line.
const char* kClues = R"([{"clueid":12,"roleid":2,"isread":0,"rolename":"沈青禾","cont":"门闩上有一道细细的勒痕。"},)"
                     R"({"clueid":7,"roleid":0,"isread":1,"rolename":"","cont":"第十三声钟响又闷又短。"},)"
                     R"({"clueid":30,"roleid":4,"isread":0,"rolename":"守钟人","cont":"怀表停在十一点十分。"}])";

// The tests pair isright 0 with anaid 0 and isright 1 with anaid 5. The texts go into the JSON
// unescaped and must not contain quotes.
std::string Deduction(int anaid, int isright, const std::string& title, const std::string& cont)
{
    return R"({"anaid":)" + std::to_string(anaid) + R"(,"novelid":3782,"title":")" + title + R"(","isright":)"
        + std::to_string(isright) + R"(,"cont":")" + cont + R"("})";
}

// Wires the clue panel, the hint helper, the collect panel and the logic together. Request 50510
// delivers the list and 50501 judges the ticked fragments; a test changes the story by replacing
// an answer or the analysis text, then acts through taps or messages.
class DebrisTest : public desktest::DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        UIDebris::RegisterDefaultPrefab();
        AskTipHelper::RegisterDefaultPrefab();
        UICollectDebris::RegisterDefaultPrefab();
        panel = Prefabs::Instantiate(UIDebris::PREFAB, canvasNode)->GetComponent<UIDebris>();
        Prefabs::Instantiate(AskTipHelper::PREFAB, canvasNode);
        collect = Prefabs::Instantiate(UICollectDebris::PREFAB, canvasNode)->GetComponent<UICollectDebris>();
        debris = Node::Create("LogicDebris", centerNode)->AddComponent<LogicDebris>();
        debris->mUI = panel;
        panel->mLogic = debris;
        Answer(50510, Ok(kClues));
        // The handler reads analysis when a request arrives, not when it is registered, so a test
        // can change the verdict at any time before the request. It also records the ids exactly
        // as sent, which is how order is checked.
        Answer(50501, [this](const testkit::ScriptedServer::Seen& seen) {
            sent.push_back(seen.Param("clueids"));
            return analysis;
        });
        // Comes after the links between panel and logic and after the answers are set, so nothing
        // starts half wired.
        StartComponents();
        RunFrames(1);
    }

    // needAny true opens the panel as a reasoning node does, with analysis and hint; false opens
    // it as the top menu does, for reading only.
    void Open(bool needAny)
    {
        MsgUIDebris msg;
        msg.ChapterID = kChapter;
        msg.ConID = kCon;
        msg.NeedAny = needAny;
        sender->SendMsg(msg);
        RunFrames(1);
    }
    // Fits only the three fragments of kClues; tests with another list call Open and wait
    // themselves. A failed ASSERT leaves just this helper, and the test goes on after it.
    void OpenWithList(bool needAny)
    {
        Open(needAny);
        ASSERT_TRUE(Until([&] { return panel->Items().size() == 3; }));
        RunFor(0.4); // the panel's fade
    }
    // Returns null when no item has the id, which one test uses to prove that an outdated list was
    // dropped.
    ItemClueHelper* Item(int clueid)
    {
        for (auto* item : panel->Items())
            if (item->mCurrInfo.clueid == clueid)
                return item;
        return nullptr;
    }
    // The reader's tap on a fragment's card.
    void TapItem(int clueid)
    {
        ItemClueHelper* item = Item(clueid);
        ASSERT_NE(item, nullptr);
        Tap(item->GetNode());
    }
    // Starts an analysis and waits for the answer's result to show.
    void Analyse()
    {
        // sent grows through the whole test, so a new request is recognised by the count going up
        // and not by the list being non-empty.
        size_t before = sent.size();
        RunFor(1.05); // the button's click interval
        Tap(panel->mBtnStartAna->GetNode());
        // The request leaves only after the three-second countdown, so the limit has to be well
        // above that.
        ASSERT_TRUE(Until([&] { return sent.size() > before; }, 10));
        ASSERT_TRUE(Until([&] { return panel->mAnaResultHelper->IsShown(); }, 10));
    }
    UIClueAnaResultHelper* Result() { return panel->mAnaResultHelper; }

    UIDebris* panel = nullptr;
    UICollectDebris* collect = nullptr;
    LogicDebris* debris = nullptr;
    // The clueids parameter of each analysis request, oldest first.
    std::vector<std::string> sent;
    // A wrong deduction by default, so a test that does not set its own verdict keeps the panel
    // open after closing the result.
    std::string analysis = Ok(Deduction(0, 0, "还差一点", "这几条线索连不起来。"), "这些碎片之间似乎没有联系");
};

} // namespace

// ---- the list ----

TEST_F(DebrisTest, OpeningLoadsTheChaptersFragmentsAndCountsThem)
{
    OpenWithList(true);
    // One opening sends one list request, and it carries the chapter and node taken from the
    // opening message.
    ASSERT_EQ(Seen(50510).size(), 1u);
    EXPECT_EQ(Seen(50510)[0].Param("chapterid"), std::to_string(kChapter));
    EXPECT_EQ(Seen(50510)[0].Param("conid"), std::to_string(kCon));
    EXPECT_EQ(panel->mTVClueCount->Text(), "线索（3条）");
    EXPECT_EQ(panel->mTVChooseCount->Text(), "已选（0条）");
    EXPECT_TRUE(panel->mBtnStartAna->GetNode()->ActiveSelf());
    EXPECT_TRUE(panel->mBtnTip->GetNode()->ActiveSelf());
    // Items in the order received; the name line only with a name, the
    // unread mark unless read.
    ASSERT_EQ(panel->Items()[0]->mCurrInfo.clueid, 12);
    EXPECT_EQ(panel->Items()[0]->mTVText->Text(), "门闩上有一道细细的勒痕。");
    EXPECT_TRUE(panel->Items()[0]->mTVName->GetNode()->ActiveSelf());
    EXPECT_FALSE(panel->Items()[1]->mTVName->GetNode()->ActiveSelf());
    EXPECT_TRUE(panel->Items()[0]->mIVRedPont->GetNode()->ActiveSelf());
    EXPECT_FALSE(panel->Items()[1]->mIVRedPont->GetNode()->ActiveSelf());
    // The top menu: its clue mark goes and its counter takes the count.
    auto points = ui->All<MsgUITopMenuPoint>(ChannelUI::UIShowReadPoint);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->Type, 0);
    EXPECT_FALSE(points[0]->Show);
    auto counts = ui->All<MsgUISetDebris>(ChannelUI::UISetDebris);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0]->CurrNum, 3);
    // The reasoning guide shows on the first list at a reasoning node only.
    ASSERT_EQ(ui->All<MsgData<eGuideType>>(ChannelUI::UIShowGuide).size(), 1u);
    EXPECT_EQ(ui->All<MsgData<eGuideType>>(ChannelUI::UIShowGuide)[0]->data, eGuideType::TYPE_REASON);
    // A second opening at the same kind of node, to show that the guide is not repeated.
    OpenWithList(true);
    EXPECT_EQ(ui->All<MsgData<eGuideType>>(ChannelUI::UIShowGuide).size(), 1u);
}

TEST_F(DebrisTest, FromTheTopMenuThereIsNoAnalysisNorHint)
{
    OpenWithList(false);
    EXPECT_FALSE(panel->mBtnStartAna->GetNode()->ActiveSelf());
    EXPECT_FALSE(panel->mBtnTip->GetNode()->ActiveSelf());
    // The guide belongs to reasoning and must not be used up by an opening that offers none.
    EXPECT_TRUE(ui->All<MsgData<eGuideType>>(ChannelUI::UIShowGuide).empty());
}

TEST_F(DebrisTest, AFailedListShowsTheNetworkErrorAndItsRetrySendsItAgain)
{
    Answer(50510, Fail("服务器开小差了"));
    Open(true);
    ASSERT_TRUE(Until([&] { return panel->mStateHelper->mCurrType == eDataState::TYPE_ERROR_NET; }));
    EXPECT_FALSE(panel->mPanelContent->ActiveSelf());
    // A failed load says nothing about the number of fragments, so the top menu's counter is left
    // alone.
    EXPECT_TRUE(ui->All<MsgUISetDebris>(ChannelUI::UISetDebris).empty());
    RunFor(0.4);
    // The answer is replaced before the tap, because the retry sends its request with the same
    // chapter and node at once.
    Answer(50510, Ok(kClues));
    Tap(panel->mStateHelper->mBtnRetry->GetNode());
    ASSERT_TRUE(Until([&] { return panel->Items().size() == 3; }));
    // The failed request and its retry; the retry must not send more than one.
    EXPECT_EQ(Seen(50510).size(), 2u);
    EXPECT_EQ(panel->mStateHelper->mCurrType, eDataState::TYPE_HIDE);
    EXPECT_TRUE(panel->mPanelContent->ActiveSelf());
}

TEST_F(DebrisTest, AnEmptyListShowsTheEmptyState)
{
    Answer(50510, Ok("[]"));
    Open(true);
    ASSERT_TRUE(Until([&] { return panel->mStateHelper->mCurrType == eDataState::TYPE_EMPTY_DEBRIS; }));
    EXPECT_EQ(panel->mStateHelper->mTVState->Text(), DwpoString::DEBRIS_EMPTY_TIP);
    EXPECT_FALSE(panel->mPanelContent->ActiveSelf());
    // An empty list is a valid answer, so the count is still written, unlike after a failure.
    EXPECT_EQ(panel->mTVClueCount->Text(), "线索（0条）");
}

TEST_F(DebrisTest, AListForAnEarlierOpeningIsDropped)
{
    // The answer depends on the node, so the old opening would bring the single fragment 1 and the
    // new one the usual three.
    Answer(50510, [](const testkit::ScriptedServer::Seen& seen) {
        return seen.Param("conid") == "1" ? Ok(R"([{"clueid":1,"cont":"旧的"}])") : Ok(kClues);
    });
    MsgUIDebris old;
    old.ChapterID = kChapter;
    old.ConID = 1;
    // No frame runs between this message and the next opening, so both requests are under way
    // together.
    sender->SendMsg(old);
    Open(true); // sent before the first answer is read
    // Waits for both requests to have arrived, otherwise the test could end before the old list
    // had any chance to interfere.
    ASSERT_TRUE(Until([&] { return Seen(50510).size() == 2 && panel->Items().size() == 3; }));
    // Gives the outdated answer time to be handled, had it not been dropped.
    RunFor(1.0);
    EXPECT_EQ(panel->Items().size(), 3u);
    EXPECT_EQ(Item(1), nullptr);
}

// ---- ticking and the analysis ----

TEST_F(DebrisTest, TicksAreSentInTheOrderTicked)
{
    OpenWithList(true);
    // 12, 7, 30 is also the order of the list, so this round only rules out numeric sorting. The
    // second round, which expects [12,30,7], is the one that tells tick order from list order.
    TapItem(12);
    TapItem(7);
    TapItem(30);
    EXPECT_EQ(panel->mTVChooseCount->Text(), "已选（3条）");
    // The card and the tick box show the same state.
    EXPECT_TRUE(Item(7)->mTGBack->IsOn());
    EXPECT_TRUE(Item(7)->mTGRight->IsOn());
    Analyse();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "[12,7,30]");
    EXPECT_EQ(Seen(50501)[0].Param("chapterid"), std::to_string(kChapter));
    EXPECT_EQ(Seen(50501)[0].Param("conid"), std::to_string(kCon));
    // Closing a wrong result keeps the panel and its ticks, so taking away one of the three leaves
    // two.
    Result()->OnCloseClick();

    // Unticking 7 (on its tick box) and ticking it again puts it last.
    Tap(Item(7)->mTGRight->GetNode());
    EXPECT_FALSE(Item(7)->mTGBack->IsOn());
    EXPECT_EQ(panel->mTVChooseCount->Text(), "已选（2条）");
    TapItem(7);
    Analyse();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "[12,30,7]");
}

TEST_F(DebrisTest, OneTickIsNotEnough)
{
    OpenWithList(true);
    TapItem(12);
    RunFor(1.05);
    Tap(panel->mBtnStartAna->GetNode());
    EXPECT_TRUE(Toasted(DwpoString::EMTYP_DEBRIS_SEL_TIP));
    EXPECT_FALSE(panel->mCountDownHelper->IsRunning());
    // Longer than the three-second countdown, so a request from a countdown started by mistake
    // would show up in sent.
    RunFor(4);
    EXPECT_TRUE(sent.empty());
}

TEST_F(DebrisTest, TapsDuringAnAnalysisStartNoSecondOne)
{
    OpenWithList(true);
    TapItem(12);
    TapItem(30);
    RunFor(1.05);
    Tap(panel->mBtnStartAna->GetNode());
    // The countdown must have started, or the taps in the loop would be the first attempt and not
    // a repeated one.
    ASSERT_TRUE(panel->mCountDownHelper->IsRunning());
    // Every button and item, during the countdown and while the answer and
    // the result are out.
    for (int i = 0; i < 6; ++i) {
        // Six rounds of 0.6 s make 3.6 s, so the taps fall both within the three-second countdown
        // and after it.
        RunFor(0.6);
        Tap(panel->mBtnStartAna->GetNode());
        // Called directly as well, because the button's click interval would swallow most of the
        // taps and hide a missing guard in the logic.
        debris->StartAnalysis();
        Tap(panel->mBtnLeft->GetNode());
        Tap(panel->mBtnRight->GetNode());
    }
    ASSERT_TRUE(Until([&] { return Result()->IsShown(); }, 10));
    RunFor(1.05);
    Tap(panel->mBtnStartAna->GetNode());
    // Outlasts a whole further countdown, in case the tap made while the result is showing had
    // started one.
    RunFor(4);
    EXPECT_EQ(sent.size(), 1u) << "one analysis, one request";
    EXPECT_EQ(sent[0], "[12,30]");
}

TEST_F(DebrisTest, TheCountdownShowsThreeTwoOneAndThenRunsItsAction)
{
    UIClueAnaCountDown* countDown = panel->mCountDownHelper;
    int finished = 0;
    // StartCountDown reports whether it took the action. The second call must be refused and its
    // action dropped; if it ran, finished would grow by 10 instead of 1.
    ASSERT_TRUE(countDown->StartCountDown([&] { ++finished; }));
    EXPECT_FALSE(countDown->StartCountDown([&] { finished += 10; })) << "one countdown at a time";
    auto numberScale = [&] { return countDown->mIVNumber->GetNode()->Rect().localScale.x; };
    auto backScale = [&] { return countDown->mIVBack->GetNode()->Rect().localScale.x; };
    struct Moment {
        double at;
        int number;
        float scale;
    };
    // Each number holds for 0.3 s, then shrinks to half over 0.7 s.
    const Moment moments[] = { { 0.1, 3, 1.0f }, { 0.65, 3, 0.75f }, { 1.1, 2, 1.0f }, { 1.65, 2, 0.75f }, { 2.1, 1, 1.0f },
        { 2.65, 1, 0.75f } };
    double now = 0;
    for (const Moment& m : moments) {
        // The moments are counted from the start, so only the difference to the previous one is
        // run.
        RunFor(m.at - now);
        now = m.at;
        EXPECT_EQ(countDown->CurrentNumber(), m.number) << "at " << m.at;
        // The scale falls by about 0.71 per second, so 0.03 allows for some 0.04 s of frame
        // timing.
        EXPECT_NEAR(numberScale(), m.scale, 0.03f) << "at " << m.at;
        if (m.at == 0.65) {
            EXPECT_LT(backScale(), 0.95f) << "the back pulses";
            EXPECT_GE(backScale(), 0.79f);
        }
        EXPECT_EQ(finished, 0);
    }
    // Just past three seconds in all, when the last number is over and the action has run once.
    RunFor(3.05 - now);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(countDown->IsRunning());
    EXPECT_FALSE(countDown->GetNode()->ActiveSelf());
    // The pulse must leave the back at its full size for the next countdown.
    EXPECT_FLOAT_EQ(backScale(), 1.0f);
}

// ---- results ----

TEST_F(DebrisTest, ResultsAndWhatClosingThemDoes)
{
    // record tells whether the button to the notes is offered, which takes a right deduction.
    // readsOn tells whether closing the result continues the story, which takes a right deduction
    // at a reasoning node; from the top menu the panel simply stays.
    struct Case {
        const char* name;
        bool needAny;
        std::string answer;
        const char* topTitle;
        const char* title;
        const char* text;
        bool record;
        bool readsOn;
    };
    const Case cases[] = {
        { "wrong at a reasoning node", true, Ok(Deduction(0, 0, "还差一点", "想想门是什么时候闩上的。")), "再试一次", "还差一点",
            "想想门是什么时候闩上的。", false, false },
        { "right from the top menu", false, Ok(Deduction(5, 1, "午夜之前的死亡", "门闩是从门外拉上的。")), "推理成功",
            "午夜之前的死亡", "门闩是从门外拉上的。", true, false },
        { "right at a reasoning node", true, Ok(Deduction(5, 1, "午夜之前的死亡", "门闩是从门外拉上的。")), "推理成功",
            "午夜之前的死亡", "门闩是从门外拉上的。", true, true },
        { "a deduction without text takes the answer's message", true, Ok(Deduction(0, 0, "推理失败", ""), "再想想吧"),
            "再试一次", "推理失败", "再想想吧", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The catchers keep everything they receive, so without clearing them the exact counts
        // below would include the rows before.
        logic->got.clear();
        ui->got.clear();
        audio->got.clear();
        analysis = c.answer;
        OpenWithList(c.needAny);
        TapItem(12);
        TapItem(7);
        size_t before = sent.size();
        RunFor(1.05);
        // Starts the analysis through the logic; the button is hidden in the row opened from the
        // top menu.
        debris->StartAnalysis();
        // Pending means that the verdict has arrived and its result is on the way, though perhaps
        // not visible yet.
        ASSERT_TRUE(Until([&] { return sent.size() > before && Result()->IsPending(); }, 10));
        // Holds for each right deduction, including the one from the top menu that does not read
        // on.
        if (c.readsOn || std::string(c.topTitle) == "推理成功") {
            // The success sound and banner come first, the result after the banner.
            ASSERT_TRUE(Until([&] { return Result()->IsPending(); }, 10));
            EXPECT_FALSE(Result()->IsShown());
            ASSERT_FALSE(audio->All<MsgData<eSoundType>>(ChannelAudio::EffectType).empty());
            EXPECT_EQ(audio->All<MsgData<eSoundType>>(ChannelAudio::EffectType).back()->data, eSoundType::TYPE_SUCCESS);
        }
        ASSERT_TRUE(Until([&] { return Result()->IsShown(); }, 10));
        EXPECT_EQ(Result()->mTVTopTitle->Text(), c.topTitle);
        EXPECT_EQ(Result()->mTVTitle->Text(), c.title);
        EXPECT_EQ(Result()->mTVText->Text(), c.text);
        EXPECT_EQ(Result()->mBtnRecord->GetNode()->ActiveSelf(), c.record);
        Tap(Result()->mBtnClose->GetNode());
        RunFor(0.5);
        EXPECT_FALSE(Result()->IsShown());
        // Exactly one message: a second one would make the story skip a step, and none would leave
        // it waiting.
        EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::NextContent).size(), c.readsOn ? 1u : 0u);
        EXPECT_EQ(panel->ISDisplay(), !c.readsOn);
        if (c.readsOn) {
            // Reading on clears the panel too: the last count sent is 0, and no items or ticks
            // remain for the next node.
            auto counts = ui->All<MsgUISetDebris>(ChannelUI::UISetDebris);
            ASSERT_FALSE(counts.empty());
            EXPECT_EQ(counts.back()->CurrNum, 0);
            EXPECT_EQ(panel->Items().size(), 0u);
            EXPECT_EQ(panel->mTVChooseCount->Text(), "已选（0条）");
        }
    }
}

TEST_F(DebrisTest, TheRecordButtonOpensTheNotes)
{
    analysis = Ok(Deduction(5, 1, "午夜之前的死亡", "门闩是从门外拉上的。"));
    OpenWithList(true);
    TapItem(12);
    TapItem(7);
    Analyse();
    Tap(Result()->mBtnRecord->GetNode());
    auto notes = ui->All<MsgBaseUI>(ChannelUI::UIShowReasonNote);
    // One message with Show set, the same one that opens the notes panel elsewhere.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0]->Show);
    // The title bar's right button opens them too.
    Result()->OnCloseClick();
    RunFor(0.5);
}

TEST_F(DebrisTest, FailedAnalysesShowTheFailureToast)
{
    struct Case {
        const char* name;
        std::string answer;
    };
    // The rows fail at different depths: the server refuses, the data is null, the data is
    // missing, and the answer is not JSON at all. The reader gets the same toast for each.
    const Case cases[] = {
        { "refused by the server", Fail("还没有收集这个碎片: 12") },
        { "a success without a deduction", Ok("null") },
        { "a success without data", R"({"code":1,"msg":"成功"})" },
        { "garbage", "<html>bad gateway</html>" },
    };
    OpenWithList(true);
    // Ticked once for all rows, so each later row also depends on a failure leaving the ticks in
    // place.
    TapItem(12);
    TapItem(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the toast of the row before, which would otherwise satisfy the wait for this
        // one.
        ui->got.clear();
        analysis = c.answer;
        size_t before = sent.size();
        RunFor(1.05);
        debris->StartAnalysis();
        ASSERT_TRUE(Until([&] { return sent.size() > before; }, 10));
        ASSERT_TRUE(Until([&] { return Toasted(DwpoString::ANALYSIS_FAIL); }, 10));
        EXPECT_FALSE(Result()->IsPending());
        // If the logic still counted as busy after a failure, the next StartAnalysis would be
        // ignored and the reader would be stuck.
        EXPECT_FALSE(debris->IsAnalysing()) << "another try can start";
    }
}

// ---- hints ----

TEST_F(DebrisTest, AHintBehindAnAdvertisementTicksOnlyAfterTheReward)
{
    int tips = 0;
    // The first request gets no ids and the demand for an advertisement, the later ones the
    // fragments. Id 99 is not in the list and has to be passed over.
    Answer(60120, [&](const testkit::ScriptedServer::Seen&) {
        ++tips;
        return tips == 1 ? Ok(R"({"ids":[],"payinfo":{"showshare":0,"showad":1,"isbuy":0}})", "观看视频后获得提示")
                         : Ok(R"({"ids":[30,99,12],"payinfo":{"showshare":0,"showad":0,"isbuy":1}})", "已为你勾选正确的碎片");
    });
    Answer(60111, Ok("{}"));
    OpenWithList(true);
    // A tick of the reader's own, outside the hint: it must survive the first answer and disappear
    // with the second.
    TapItem(7);
    RunFor(1.05);
    Tap(panel->mBtnTip->GetNode());
    ASSERT_TRUE(Until([&] { return tips == 1; }, 10));
    RunFor(0.5);
    EXPECT_TRUE(Item(7)->IsChosen()) << "no ticks change before the reward";
    EXPECT_FALSE(Item(30)->IsChosen());
    auto tip = Seen(60120)[0];
    EXPECT_EQ(tip.Param("chapterid"), std::to_string(kChapter));
    EXPECT_EQ(tip.Param("conid"), std::to_string(kCon));
    EXPECT_EQ(tip.Param("actype"), "1");
    EXPECT_FALSE(tip.Param("data").empty()) << "the encrypted record";

    // Reports of other advertisements and the start of this one change nothing.
    PADInfo other;
    other.flag = static_cast<int>(eBridgeFlag::FLAG_AD_ASK_TIP);
    other.status = static_cast<int>(eADStatus::STATUS_WARD);
    debris->ShowADStatus(other);
    PADInfo start;
    start.flag = static_cast<int>(eBridgeFlag::FLAG_AD_REASON_TIP);
    start.status = static_cast<int>(eADStatus::STATUS_PLAY_START);
    debris->ShowADStatus(start);
    // Time for a confirmation request to go out, if either report had been accepted.
    RunFor(1.0);
    EXPECT_TRUE(Seen(60111).empty());

    // The reward: confirmed with the server, then the hint again ticks its
    // fragments in order with the hint's look; an id without an item is skipped.
    PADInfo reward = start;
    // Copied from start, so the flag already matches and only the status changes.
    reward.status = static_cast<int>(eADStatus::STATUS_WARD);
    debris->ShowADStatus(reward);
    // 12 is the last id of the hint, so once it is ticked the others have been handled as well.
    ASSERT_TRUE(Until([&] { return tips == 2 && Item(12)->IsChosen(); }, 10));
    ASSERT_EQ(Seen(60111).size(), 1u);
    EXPECT_FALSE(Item(7)->IsChosen()) << "the hint unticks the rest";
    EXPECT_TRUE(Item(30)->IsPayChosen());
    EXPECT_TRUE(Item(12)->IsPayChosen());
    // The order is the hint's, 30 before 12, and not the list's, because the analysis sends the
    // ids in this order. The unknown 99 has left no entry.
    EXPECT_EQ(debris->mSelClueIDList, (std::vector<int> { 30, 12 }));
    EXPECT_EQ(panel->mTVChooseCount->Text(), "已选（2条）");
    ASSERT_TRUE(Until([&] { return Toasted("已为你勾选正确的碎片"); }, 5));
    auto toasts = ui->All<MsgUIToast>(ChannelUI::UIShowToast);
    EXPECT_EQ(toasts.back()->IconType, static_cast<int>(eToastIconType::TYPE_RIGHT));
    EXPECT_EQ(toasts.back()->ShowTime, 3);
    // Unticking gives the tick its own look back.
    Tap(Item(30)->GetNode());
    EXPECT_FALSE(Item(30)->IsPayChosen());
}

TEST_F(DebrisTest, HintAndRewardFailuresAreToasted)
{
    Answer(60120, Ok(R"({"ids":[],"payinfo":{"showshare":0,"showad":1,"isbuy":0}})"));
    Answer(60111, Fail("奖励已过期"));
    OpenWithList(true);
    PADInfo reward;
    reward.flag = static_cast<int>(eBridgeFlag::FLAG_AD_REASON_TIP);
    reward.status = static_cast<int>(eADStatus::STATUS_WARD);
    debris->ShowADStatus(reward);
    // A failed reward puts its own words before the server's message, while a failed hint further
    // down shows the server's message alone.
    ASSERT_TRUE(Until([&] { return Toasted("获取提示失败奖励已过期"); }, 30));
    Answer(60120, Fail("这里没有可以提示的推理"));
    // Asks for the hint directly, without the advertisement, so that this toast can only come from
    // the hint request.
    debris->DOShowTip();
    ASSERT_TRUE(Until([&] { return Toasted("这里没有可以提示的推理"); }, 10));
}

// ---- collecting ----

TEST_F(DebrisTest, CollectingStoresTheFragmentOnceAndReadsOn)
{
    // Set before the message, since the tap below sends the request.
    Answer(50500, Ok("{}"));
    MsgCollectDebris msg;
    msg.DebrisID = 12;
    msg.RoleID = 2;
    msg.ChapterID = kChapter;
    msg.ConID = kCon;
    sender->SendMsg(msg);
    // The panel fades in before its button is tapped.
    RunFor(0.4);
    ASSERT_TRUE(collect->ISDisplay());
    auto guides = ui->All<MsgData<eGuideType>>(ChannelUI::UIShowGuide);
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_EQ(guides[0]->data, eGuideType::TYPE_DEBRIS);
    // Two taps within 2 s: one request.
    Tap(collect->mBtnCollect->GetNode());
    RunFor(1.0);
    Tap(collect->mBtnCollect->GetNode());
    ASSERT_TRUE(Until([&] { return !logic->All<MsgBase>(ChannelLogic::CollectDebrisDone).empty(); }, 10));
    // The first request is done by now; this second leaves room for a wrongly sent duplicate to
    // arrive before they are counted.
    RunFor(1.0);
    ASSERT_EQ(Seen(50500).size(), 1u);
    auto seen = Seen(50500)[0];
    EXPECT_EQ(seen.Param("chapterid"), std::to_string(kChapter));
    EXPECT_EQ(seen.Param("clueid"), "12");
    EXPECT_EQ(seen.Param("roleid"), "2");
    EXPECT_EQ(seen.Param("conid"), std::to_string(kCon));
    // Success closes the panel and sends a single CollectDebrisDone, the signal for reading on.
    EXPECT_FALSE(collect->ISDisplay());
    EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::CollectDebrisDone).size(), 1u);

    // The guide only ever once.
    sender->SendMsg(msg);
    RunFor(0.4);
    EXPECT_EQ(ui->All<MsgData<eGuideType>>(ChannelUI::UIShowGuide).size(), 1u);
}

TEST_F(DebrisTest, AFailedCollectIsToastedAndThePanelStays)
{
    Answer(50500, Fail("线索不存在"));
    MsgCollectDebris msg;
    msg.DebrisID = 999;
    msg.ChapterID = kChapter;
    sender->SendMsg(msg);
    RunFor(0.4);
    Tap(collect->mBtnCollect->GetNode());
    ASSERT_TRUE(Until([&] { return Toasted("收集碎片失败:线索不存在"); }, 10));
    // The failure is also written to the log as an error, with the same text as the toast.
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "收集碎片失败:线索不存在"));
    EXPECT_TRUE(collect->ISDisplay());
    // The story must not go on without the fragment being stored, so nothing is reported as done.
    EXPECT_TRUE(logic->All<MsgBase>(ChannelLogic::CollectDebrisDone).empty());
    // Another try after the interval.
    Answer(50500, Ok("{}"));
    // Just past the button's two-second interval; an earlier tap would be ignored and the test
    // would wait in vain.
    RunFor(2.1);
    Tap(collect->mBtnCollect->GetNode());
    ASSERT_TRUE(Until([&] { return !logic->All<MsgBase>(ChannelLogic::CollectDebrisDone).empty(); }, 10));
}

// ---- scrolling ----

TEST_F(DebrisTest, TheScrollButtonsMoveTheBarAndJumpBackFromTheEnd)
{
    std::string many = "[";
    for (int i = 1; i <= 8; ++i)
        many += std::string(i > 1 ? "," : "") + R"({"clueid":)" + std::to_string(i) + R"(,"cont":"一条很长的线索。"})";
    Answer(50510, Ok(many + "]"));
    // Uses Open, because OpenWithList waits for exactly three items and this list has eight.
    Open(false);
    ASSERT_TRUE(Until([&] { return panel->Items().size() == 8; }));
    RunFor(0.4);
    engine::Scrollbar* bar = panel->mScrollBar;
    bar->SetValue(0.5f);
    panel->OnRightClick();
    // The bar glides to its new value, so the test lets the movement finish before reading it.
    RunFor(0.3);
    // A step is 0.4 here: 0.5 becomes 0.9, and the next step would reach 1.3 but stops at 1.0.
    // Only a click made at the very end jumps to 0. To the left there is no such jump, so 0 stays
    // 0.
    EXPECT_NEAR(bar->Value(), 0.9f, 0.01f);
    panel->OnRightClick();
    RunFor(0.3);
    EXPECT_NEAR(bar->Value(), 1.0f, 0.01f) << "no further than the end";
    panel->OnRightClick();
    RunFor(0.3);
    EXPECT_NEAR(bar->Value(), 0.0f, 0.01f) << "from the end back to the start";
    panel->OnLeftClick();
    RunFor(0.3);
    EXPECT_NEAR(bar->Value(), 0.0f, 0.01f);
}

// ---- a run without a reader ----

TEST_F(DebrisTest, WithoutAReaderAFreeHintIsTakenAndAnalysed)
{
    Answer(60120, Ok(R"({"ids":[30,12],"payinfo":{"showshare":0,"showad":0,"isbuy":1}})", "已为你勾选正确的碎片"));
    analysis = Ok(Deduction(5, 1, "午夜之前的死亡", "门闩是从门外拉上的。"));
    // Set before the panel opens, since the run without a reader begins with the opening and no
    // tap follows.
    debris->mAutoReason = true;
    Open(true);
    ASSERT_TRUE(Until([&] { return !logic->All<MsgBase>(ChannelLogic::NextContent).empty(); }, 30));
    // A hint that names fragments is used as it stands, in the hint's order, so the first analysis
    // is already the right one.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "[30,12]");
    RunFor(0.5);
    EXPECT_FALSE(panel->ISDisplay());
}

TEST_F(DebrisTest, WithoutAReaderTheCombinationsAreTriedUntilOneIsRight)
{
    // The hint asks for an advertisement, which nobody is there to watch, so the logic has to
    // search by itself.
    Answer(60120, Ok(R"({"ids":[],"payinfo":{"showshare":0,"showad":1,"isbuy":0}})"));
    Answer(50501, [this](const testkit::ScriptedServer::Seen& seen) {
        sent.push_back(seen.Param("clueids"));
        // The right answer uses all three fragments in an order that is neither the list's nor
        // sorted, so it is found only if different orders are tried. Three fragments allow 6
        // ordered pairs and 6 ordered triples.
        return seen.Param("clueids") == "[7,30,12]" ? Ok(Deduction(5, 1, "午夜之前的死亡", "对了。"))
                                                  : Ok(Deduction(0, 0, "还差一点", "不对。"));
    });
    debris->mAutoReason = true;
    Open(true);
    // Many attempts may come one after another, hence the far larger limit.
    ASSERT_TRUE(Until([&] { return !logic->All<MsgBase>(ChannelLogic::NextContent).empty(); }, 600));
    EXPECT_EQ(sent.back(), "[7,30,12]");
    EXPECT_EQ(sent.front(), "[12,7]") << "pairs first, in list order";
    // The search has to end with the first right deduction and continue the story once.
    EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::NextContent).size(), 1u);
}

TEST_F(DebrisTest, WithoutAReaderAWrongDeductionFirstIsReadThenTheRightOneTheHintGives)
{
    // The hint's combination is right; any other is wrong.
    Answer(60120, Ok(R"({"ids":[30,12],"payinfo":{"showshare":0,"showad":0,"isbuy":1}})", "已为你勾选正确的碎片"));
    Answer(50501, [this](const testkit::ScriptedServer::Seen& seen) {
        sent.push_back(seen.Param("clueids"));
        return seen.Param("clueids") == "[30,12]" ? Ok(Deduction(5, 1, "午夜之前的死亡", "对了。"))
                                                : Ok(Deduction(0, 0, "还差一点", "不对。"));
    });
    std::vector<int> asked;
    std::vector<std::pair<int, bool>> verdicts;
    debris->mAutoReason = true;
    // Returning true asks for a wrong deduction to be read before the right one. Without this
    // callback the hint's combination would be the first to be sent, as in the free hint test
    // above.
    debris->mAutoWrongFirst = [&](int conid) {
        asked.push_back(conid);
        return true;
    };
    // Collects node and verdict for each analysis, so the order of wrong and right can be compared
    // as one list.
    debris->mAutoVerdict = [&](int conid, bool right) { verdicts.emplace_back(conid, right); };
    Open(true);
    // The story must wait for the right verdict; the wrong one before it may not continue it,
    // which the single NextContent message below confirms.
    ASSERT_TRUE(Until([&] { return !logic->All<MsgBase>(ChannelLogic::NextContent).empty(); }, 60));
    EXPECT_EQ(asked, std::vector<int> { kCon }) << "asked once per opening";
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "[12,7]") << "the first combination, judged wrong";
    EXPECT_EQ(sent[1], "[30,12]") << "then the hint's";
    EXPECT_EQ(verdicts, (std::vector<std::pair<int, bool>> { { kCon, false }, { kCon, true } }));
    EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::NextContent).size(), 1u);
}

TEST_F(DebrisTest, WithoutAReaderAndNoWayToReasonTheStoryGoesOn)
{
    // An analysis needs at least two fragments, so with one there is no combination to try.
    Answer(50510, Ok(R"([{"clueid":12,"cont":"只有一条。"}])"));
    debris->mAutoReason = true;
    Open(true);
    ASSERT_TRUE(Until([&] { return !logic->All<MsgBase>(ChannelLogic::NextContent).empty(); }, 30));
    // No request is sent, yet the story continues instead of hanging, and the log line is the only
    // trace of it.
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(log.Contains("自动推理没有找到正确的碎片组合"));
}

// ---- the picture ----

TEST_F(DebrisTest, ScreenshotOfTheClueListWithItsChineseText)
{
    OpenWithList(true);
    TapItem(12);
    // Lets the panel settle with one card ticked, so the picture shows both looks of a card.
    RunFor(0.5);
    CheckChineseText("clue_panel_1920x1080.png", { panel->mTVClueCount, panel->mTVChooseCount, Item(12)->mTVText,
                                                     Item(12)->mTVName, Item(30)->mTVText });
    // The result card over the list, after a wrong deduction.
    TapItem(7);
    // Uses the default verdict, a wrong deduction, whose card stays over the list until it is
    // closed.
    Analyse();
    RunFor(0.5);
    CheckChineseText("clue_panel_result_1920x1080.png", { Result()->mTVTopTitle, Result()->mTVTitle, Result()->mTVText });
}
