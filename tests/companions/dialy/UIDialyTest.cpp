// The diary tab: the section written out at a section's end, the way on,
// the advertisement gate, the chapter line and the failures.
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "platform/BridgeRecords.h"
#include "reading/TypewriterText.h"
#include "story/GamePrefs.h"
#include "tests/companions/dialy/DialyFixture.h"

using namespace dialytest;

namespace {

// 19 and 40 characters: at once, and two seconds.
const std::string kShort = "沈青禾冒雨来到侦探社她的父亲死在了钟室";
// Long enough that a test can stop the clock while the text is still being written.
const std::string kLong = "沈青禾冒雨来到侦探社她的父亲修钟匠沈伯钧死在了从里面闩上的钟室里她不相信那是意外钟楼";

// Adds a diary of two sections to the shared fixture, with helpers that look at the newest
// section, the last item shown and the one written out at a section's end.
class UIDialyTest : public DialyTest {
protected:
    // Opens at a section's end on a diary whose newest section has `intro`.
    void OpenSectionEnd(const std::string& intro, int chapterid = 10102)
    {
        // The same id goes into the answer and into Open, so the section that has just ended is
        // the newest one in the diary.
        Script(50190, { DialyAnswer({ ChapterOf(1, { Section(10101, 1, "第一节。"), Section(chapterid, 2, intro) }) }) });
        Open(true, chapterid);
        ASSERT_TRUE(UntilItems(2));
    }
    // Takes the last item unchecked, so items must be shown before this or Stamped is called.
    TypewriterText* Writing() { return Items().back()->mTVDesc; }
    bool Stamped() { return Items().back()->mIVFinish->GetNode()->ActiveSelf(); }
};

} // namespace

TEST_F(UIDialyTest, TheAdvertisementGateGoesByTheParityOfThePassedSections)
{
    struct Case {
        const char* passed;
        int chapter;
        bool ad;
        const char* after;
    };
    // With no section passed the new one is free, with one it needs an advertisement, with two it
    // is free again. A section already in the list is free whatever the count. 10406 is free too,
    // although one section has been passed.
    for (auto [passed, chapter, ad, after] : std::initializer_list<Case> {
             { "", 10101, false, "10101" },
             { "10101", 10102, true, "10101" },
             { "10101", 10406, false, "10101,10406" },
             { "10101,10102", 10201, false, "10101,10102,10201" },
             { "10101,10102", 10101, false, "10101,10102" },
             { "10101", 10101, false, "10101" },
         }) {
        GamePrefs::SetChapterList(passed);
        // The question also changes the list: a new section that is let through is recorded at
        // once, while one that needs an advertisement is left out until the reward. Asking twice
        // is therefore not the same as asking once.
        EXPECT_EQ(UIDialy::IsNeedShowAd(chapter), ad) << passed << " + " << chapter;
        EXPECT_EQ(GamePrefs::GetChapterList(), after) << passed << " + " << chapter;
    }
    EXPECT_TRUE(log.Contains("节点id:10102需要看广告"));
    // The last row left 10101 in the list, so the first call appends 10102 and the second finds it
    // there.
    UIDialy::SaveChapterId(10102);
    UIDialy::SaveChapterId(10102);
    EXPECT_EQ(GamePrefs::GetChapterList(), "10101,10102") << "an id is recorded once";
}

TEST_F(UIDialyTest, AShortSummaryShowsAtOnceAndALongOneTakesTwoSeconds)
{
    EXPECT_EQ(ItemDialyHelper::WriteSeconds(kShort), 0);
    EXPECT_EQ(ItemDialyHelper::WriteSeconds(kLong), 2);

    OpenSectionEnd(kShort);
    EXPECT_TRUE(panel->mPanelDialy->ActiveSelf());
    EXPECT_FALSE(panel->mPanelLog->ActiveSelf());
    EXPECT_FLOAT_EQ(panel->FadeTime, 1.5f);
    EXPECT_EQ(Items().front()->mTVTitle->Text(), "雨夜来客(1-1)");
    EXPECT_TRUE(Items().front()->mIVFinish->GetNode()->ActiveSelf()) << "older sections are stamped at once";
    RunFrames(3);
    EXPECT_FALSE(Writing()->IsPlaying()) << "under 20 characters: shown at once";
    EXPECT_TRUE(Stamped());
    // The stamp starts enlarged and shrinks to its own size within the 1.1 seconds below. Only
    // then does the button appear.
    EXPECT_GT(Items().back()->mIVFinish->GetNode()->Rect().localScale.x, 1.2f) << "the stamp comes down from above";
    RunFor(1.1);
    EXPECT_NEAR(Items().back()->mIVFinish->GetNode()->Rect().localScale.x, 1.0f, 1e-4);
    EXPECT_TRUE(panel->IsContinueShown()) << "the first section passes without an advertisement";
    EXPECT_FALSE(panel->IsVideoContinueShown());
    RunFor(0.6);
    EXPECT_NEAR(panel->mPanelContinue->targetGraphic->GetColor().a, 1.0f, 1e-3) << "the button fades in";

    // The panel takes time to fade out, so the clock runs on before it is opened again.
    panel->Hide();
    RunFor(2);
    logicCatcher->got.clear();
    // A different section on purpose: 10102 was recorded by the first opening and would pass
    // without an advertisement. 10103 is new with one section in the list, so it asks for one.
    OpenSectionEnd(kLong, 10103);
    // The clock from here: at 1.0 the text is still being written, at 2.3 it is complete and
    // stamped, at 3.4 the stamp has settled and the button is there.
    RunFor(1.0);
    EXPECT_TRUE(Writing()->IsPlaying());
    EXPECT_FALSE(Stamped());
    // Two seconds, and the soft edge of the last characters.
    RunFor(1.3);
    EXPECT_FALSE(Writing()->IsPlaying()) << "done after two seconds";
    EXPECT_TRUE(Stamped());
    EXPECT_FALSE(panel->IsContinueShown() || panel->IsVideoContinueShown()) << "the way on comes after the stamp";
    RunFor(1.1);
    EXPECT_TRUE(panel->IsVideoContinueShown()) << "the second new section asks for an advertisement";
}

TEST_F(UIDialyTest, ContinueReadsOnAndHidesThePanel)
{
    OpenSectionEnd(kShort);
    ASSERT_TRUE(RunUntilDone([&] { return panel->IsContinueShown(); }, 5));
    RunFor(1.1);
    // A double click must let reading go on once, so the first click has to disarm the button.
    panel->mPanelContinue->onClick.Invoke();
    panel->mPanelContinue->onClick.Invoke();
    RunFrames(1);
    EXPECT_EQ(NextContents(), 1);
    EXPECT_FALSE(panel->IsContinueShown());
    // Longer than the panel's fade of 1.5 seconds, after which it no longer counts as displayed.
    RunFor(2);
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_FALSE(logic->mDialyList) << "hiding forgets the diary";
}

TEST_F(UIDialyTest, AFailedOrEmptyDiaryAtASectionsEndStillLetsReadingGoOn)
{
    // A refusal, an empty list, null data and a body that can't be parsed: each leaves no section
    // to show, and the reader still has to get out of the panel.
    for (const std::string& answer : { Fail("服务器忙"), Ok("[]"), Ok("null"), std::string("not json") }) {
        SCOPED_TRACE(answer);
        Script(50190, { answer });
        Open(true);
        ASSERT_TRUE(RunUntilDone([&] { return panel->IsContinueShown(); }, 10));
        // With no section there is nothing to ask an advertisement for, so the plain button is
        // offered.
        EXPECT_FALSE(panel->IsVideoContinueShown());
        panel->Hide();
        RunFor(2);
    }
    // The refusal was the first answer, so its toast is the first one; later answers may add their
    // own behind it.
    EXPECT_EQ(Toasts().front(), "获取笔记错误：服务器忙");
}

TEST_F(UIDialyTest, AFailedDiaryIsAskedAgainWhenTheTabComesBack)
{
    // The answers are used in turn: the first request fails and the second one gets the diary.
    Script(50190, { Fail("断网"), DialyAnswer({ ChapterOf(1, { Section(10101, 1, "甲"), Section(10102, 2, "乙") }) }) });
    Open(false);
    panel->SelectTab(true);
    ASSERT_TRUE(RunUntilDone([&] { return !Toasts().empty(); }, 10));
    EXPECT_EQ(Toasts().back(), "获取笔记错误：断网");
    // The list stays unset after a failure. Choosing the tab again then sends a new request, which
    // makes two.
    EXPECT_FALSE(logic->mDialyList);
    panel->SelectTab(true);
    // One item and not two, because from the menu the newest section, 10102, is left out.
    ASSERT_TRUE(UntilItems(1));
    EXPECT_EQ(Requests(50190), 2);
}

TEST_F(UIDialyTest, FromTheMenuTheNewestSectionIsHiddenAndChaptersCanBeBrowsed)
{
    GlobalGameConfig::Instance().mConfigData.NovelInfo.emplace().rootchapters = 3;
    // The newest chapter comes first in the answer. Chapter 2 loses its only section and goes with
    // it, which leaves chapter 1 with both of its sections.
    Script(50190, { DialyAnswer({ ChapterOf(2, { Section(10201, 1, "新") }), ChapterOf(1, { Section(10101, 1, "一"), Section(10102, 2, "二") }) }) });
    Open(false);
    panel->SelectTab(true);
    ASSERT_TRUE(UntilItems(2));
    EXPECT_EQ(logic->mDialyList->size(), 1u) << "the newest chapter held only the section being read";
    // The 3 comes from rootchapters and not from the number of chapters in the diary.
    EXPECT_EQ(panel->mTVDialyChapter->Text(), "章节 1/3");
    EXPECT_FALSE(panel->mBtnDialyRight->GetNode()->ActiveSelf());
    EXPECT_FALSE(panel->mBtnDialyLeft->GetNode()->ActiveSelf());
    // Called directly because both arrows are hidden. With a single chapter there is nowhere to
    // go, so a toast is shown.
    logic->ChangeDialyIndex(false);
    EXPECT_EQ(Toasts(), std::vector<std::string> { "数据异常" });
    for (auto* item : Items())
        EXPECT_TRUE(item->mIVFinish->GetNode()->ActiveSelf());
    panel->Hide();
    RunFor(1);

    // Three chapters: the newest loses its last section; browsing goes back and forth.
    Script(50190, { DialyAnswer({ ChapterOf(3, { Section(10301, 1, "三"), Section(10302, 2, "四") }), ChapterOf(2, { Section(10201, 1, "新") }),
        ChapterOf(1, { Section(10101, 1, "一") }) }) });
    Open(false);
    panel->SelectTab(true);
    ASSERT_TRUE(UntilItems(1));
    RunFrames(1);
    // Chapter 3 keeps 10301 after losing 10302, so all three chapters can be browsed.
    EXPECT_EQ(Items().size(), 1u);
    EXPECT_EQ(panel->mTVDialyChapter->Text(), "章节 3/3");
    // Left leads to the older chapter. In the middle of three both arrows are shown.
    panel->mBtnDialyLeft->onClick.Invoke();
    RunFrames(1);
    EXPECT_EQ(panel->mTVDialyChapter->Text(), "章节 2/3");
    EXPECT_TRUE(panel->mBtnDialyRight->GetNode()->ActiveSelf());
    EXPECT_TRUE(panel->mBtnDialyLeft->GetNode()->ActiveSelf());
    // Closed while chapter 2 is shown, so the next opening reveals whether the position was
    // carried over.
    panel->Hide();
    RunFor(1);
    Open(false);
    panel->SelectTab(true);
    // Counting the requests makes sure that the items belong to the new opening and are not left
    // from the last one.
    ASSERT_TRUE(RunUntilDone([&] { return Requests(50190) == 3 && !Items().empty(); }, 10));
    RunFrames(1);
    EXPECT_EQ(panel->mTVDialyChapter->Text(), "章节 3/3") << "a new opening starts at the newest chapter";
    EXPECT_FALSE(panel->mBtnDialyRight->GetNode()->ActiveSelf());
}

TEST_F(UIDialyTest, ASingleSectionShowsTheEmptyTextFromTheMenuAndIsWrittenAtItsEnd)
{
    Script(50190, { DialyAnswer({ ChapterOf(1, { Section(10101, 1, kShort) }) }) });
    Open(false);
    panel->SelectTab(true);
    // Waits on the list and not on the items: the only chapter stays in the list even though its
    // one section isn't shown from the menu.
    ASSERT_TRUE(RunUntilDone([&] { return logic->mDialyList && !logic->mDialyList->empty(); }, 10));
    EXPECT_TRUE(panel->mTVEmptyDialyTip->GetNode()->ActiveSelf());
    EXPECT_TRUE(Items().empty());
    panel->Hide();
    RunFor(1);
    // The same answer again, but at a section's end the newest section is shown, so the empty text
    // has to go.
    Open(true);
    ASSERT_TRUE(UntilItems(1));
    EXPECT_FALSE(panel->mTVEmptyDialyTip->GetNode()->ActiveSelf());
    ASSERT_TRUE(RunUntilDone([&] { return panel->IsContinueShown(); }, 5));
}

TEST_F(UIDialyTest, TheAdvertisementButtonWaitsForTheReward)
{
    // One section passed, so 10102 falls on an advertisement.
    GamePrefs::SetChapterList("10101");
    OpenSectionEnd(kShort);
    ASSERT_TRUE(RunUntilDone([&] { return panel->IsVideoContinueShown(); }, 5));
    RunFor(1.1);
    panel->mPanelVideoContinue->onClick.Invoke();
    ASSERT_TRUE(panel->mCurrDailyInfo);
    // Hands a status straight to the panel, as if it came from the bridge. The flag says what the
    // advertisement was for.
    auto report = [&](int flag, eADStatus status) {
        PADInfo info;
        info.flag = flag;
        info.status = static_cast<int>(status);
        panel->ShowADStatus(info);
        RunFrames(1);
    };
    // A reward for another purpose must not open the way on; the counts below are still unchanged
    // after it.
    report(eBridgeFlag::FLAG_AD_RELIVE, eADStatus::STATUS_WARD);
    report(eBridgeFlag::FLAG_AD_CHAPTER, eADStatus::STATUS_PLAY_START);
    EXPECT_NE(panel->mUILoading, nullptr) << "play started: still loading";
    // A failed play takes the loading indicator away but keeps the button, and neither sends the
    // reader on nor records the section.
    report(eBridgeFlag::FLAG_AD_CHAPTER, eADStatus::STATUS_PLAY_FAIL);
    EXPECT_EQ(panel->mUILoading, nullptr);
    EXPECT_TRUE(panel->IsVideoContinueShown()) << "the reader can try again";
    EXPECT_EQ(NextContents(), 0);
    EXPECT_EQ(GamePrefs::GetChapterList(), "10101");
    // Only the reward for the chapter records 10102, sends the reader on and removes the button.
    report(eBridgeFlag::FLAG_AD_CHAPTER, eADStatus::STATUS_WARD);
    EXPECT_EQ(NextContents(), 1);
    EXPECT_EQ(GamePrefs::GetChapterList(), "10101,10102");
    EXPECT_FALSE(panel->IsVideoContinueShown());
}

TEST_F(UIDialyTest, WithoutAReaderTheWayOnIsTakenByItselfAdvertisementOrNot)
{
    // The panel takes the way on without a click, even where a reader would have to watch an
    // advertisement first.
    panel->mAutoContinue = true;
    GamePrefs::SetChapterList("10101");
    OpenSectionEnd(kLong);
    ASSERT_TRUE(RunUntilDone([&] { return NextContents() == 1; }, 10));
    EXPECT_EQ(GamePrefs::GetChapterList(), "10101") << "nothing recorded as watched";
    RunFor(2);
    EXPECT_FALSE(panel->ISDisplay());
    // Still one after two more seconds: the automatic step isn't repeated while the panel closes.
    EXPECT_EQ(NextContents(), 1);
}

TEST_F(UIDialyTest, BrowsingAwayWhileTheSectionIsWrittenStillOffersTheWayOn)
{
    Script(50190, { DialyAnswer({ ChapterOf(2, { Section(10201, 1, kLong) }), ChapterOf(1, { Section(10101, 1, "一") }) }) });
    Open(true, 10201);
    ASSERT_TRUE(UntilItems(1));
    // Leaves the page while its text is being written, so the end of the writing can't be relied
    // on to bring up the button.
    panel->mBtnDialyLeft->onClick.Invoke();
    RunFrames(1);
    // Shown one frame later, without waiting for the text. It is the plain button, as no section
    // has been passed yet.
    EXPECT_TRUE(panel->IsContinueShown());
}
