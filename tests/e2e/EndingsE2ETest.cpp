// Endings against the real storyserver: a death revived behind the reward,
// a re-read behind the reward, a side ending that goes on once, the final
// ending's event.
#include "tests/e2e/StoryE2EFixture.h"

#include "engine/ui/Label.h"

using namespace storye2e;

namespace {

class EndingsE2ETest : public StoryE2ETest {
protected:
    // Finds the first event whose name starts with "#end_". A test that wants a later ending has
    // to clear the recorded events first.
    const RecordingAnalytics::Event& EndingEvent() const
    {
        for (auto& e : analytics->events)
            if (e.name.rfind("#end_", 0) == 0)
                return e;
        // Static, so the returned reference stays valid. It has no values, so a lookup with at()
        // throws when no ending was recorded.
        static RecordingAnalytics::Event none;
        return none;
    }
    // Reads c1 to its death (the jump).
    void Die()
    {
        Open("endings.story");
        StartReading();
        ASSERT_TRUE(UntilFinishShown()) << "the death ending never came";
        ASSERT_NE(finish->mMsg, nullptr);
        EXPECT_FALSE(finish->mMsg->IsFinish);
        EXPECT_EQ(finish->mMsg->Type, 4);
        EXPECT_EQ(finish->mMsg->Title, "坠落");
    }
};

TEST_F(EndingsE2ETest, ADeathRevivesAfterTheRewardAndReadsOn)
{
    // Die asserts inside a helper, which only leaves the helper; this wrapper also stops the test.
    ASSERT_NO_FATAL_FAILURE(Die());
    ASSERT_EQ(EventNames(), std::vector<std::string> { "#end_dead" });
    EXPECT_EQ(EndingEvent().values.at("#cid"), std::to_string(finish->mMsg->ChapterID));
    EXPECT_NE(EndingEvent().values.at("#time"), "0") << "reading started when the reader started";

    // Counted before the click, so the wait below can only be met by a node shown after it.
    size_t before = ShownCount();
    finish->OnReviveClick();
    ASSERT_NO_FATAL_FAILURE(EarnReward());
    ASSERT_TRUE(Until([&] { return ShownCount() > before; }, 30)) << "reading never resumed";
    EXPECT_EQ(Last().conid, Id("bell")) << "the revive goes on after the choice";
    EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::ShowReadWithRevive).size(), 1u);
    RunFor(0.5);
    EXPECT_FALSE(finish->ISDisplay());

    // Reading on: the revive took the reader back to the chapter's start
    // state, so the jump is undone and the chapter ends in the side ending.
    ASSERT_TRUE(ReadOnUntil([&] { return finish->ISDisplay(); }, 0));
    EXPECT_TRUE(finish->mMsg->IsFinish);
    EXPECT_EQ(finish->mMsg->Type, 9);
}

// Follows the other way out of the same death: the re-read asks a question first, and the reward
// comes only after the yes.
TEST_F(EndingsE2ETest, AReReadAfterTheRewardReadsTheChapterFromItsStart)
{
    ASSERT_NO_FATAL_FAILURE(Die());
    size_t before = ShownCount();
    finish->OnRereadClick();
    RunFrames(1);
    auto dialogs = screens->All<MsgUIDialog>(ChannelUI::UIShowDialogSure);
    ASSERT_FALSE(dialogs.empty());
    // The newest dialog is the one the click just raised.
    dialogs.back()->FunSure();
    ASSERT_NO_FATAL_FAILURE(EarnReward());
    ASSERT_TRUE(Until([&] { return ShownCount() > before; }, 30)) << "the re-read never started";
    EXPECT_EQ(Last().conid, Id("start")) << "a re-read, not a revive";
    RunFor(0.5);
    EXPECT_FALSE(finish->ISDisplay());
}

TEST_F(EndingsE2ETest, GoingHomeFromTheSideEndingDoesNotGoOnBehindTheMenu)
{
    Open("endings.story");
    StartReading();
    ASSERT_TRUE(ReadOnUntil([&] { return finish->ISDisplay(); }, 0)) << "staying reaches the side ending";
    ASSERT_TRUE(finish->mMsg);
    EXPECT_EQ(finish->mMsg->Type, 9);
    EXPECT_EQ(finish->mBtnRevived->Text(), "继续");
    EXPECT_EQ(EventNames(), std::vector<std::string> { "#end_branch_continue" });

    size_t before = ShownCount();
    finish->OnJumpMenuClick();
    // Three seconds give a continuation that was still pending time to show itself before the
    // count is compared.
    RunFor(3);
    EXPECT_EQ(ShownCount(), before) << "nothing is read behind the menu";
    EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::MenuShow).size(), 1u);
    EXPECT_FALSE(finish->ISDisplay());

    // Continuing from the menu reads the next chapter (the server moved on).
    StartReading(false);
    // The count did not move behind the menu, so the next node shown is the first of the new
    // chapter.
    ASSERT_TRUE(UntilShown(before + 1));
    EXPECT_EQ(Last().conid, Id("harbor"));
}

TEST_F(EndingsE2ETest, ContinueGoesOnOnceAndTheWholeStorysEndCarriesNoChapter)
{
    Open("endings.story");
    StartReading();
    ASSERT_TRUE(ReadOnUntil([&] { return finish->ISDisplay(); }, 0));
    size_t before = ShownCount();
    finish->OnReviveClick();
    // The second press comes with no frame between, and must not open the chapter again.
    finish->OnReviveClick();
    ASSERT_TRUE(UntilShown(before + 1));
    EXPECT_EQ(Last().conid, Id("harbor"));
    // Leaves time for a second opening to arrive; the exact count below would then be too high.
    RunFor(2);
    EXPECT_EQ(ShownCount(), before + 1) << "the next chapter opened once";

    // Drops the side ending's event, which EndingEvent would otherwise return as the first match.
    analytics->events.clear();
    // The panel being visible is not enough, since a chapter's ending uses it too; FinishType 3
    // tells the whole story's end apart.
    ASSERT_TRUE(ReadOnUntil([&] { return finish->ISDisplay() && finish->mMsg && finish->mMsg->FinishType == 3; }));
    ASSERT_EQ(EventNames(), std::vector<std::string> { "#end_all" });
    // Uses count, because at() would throw on the very key that has to be absent.
    EXPECT_EQ(EndingEvent().values.count("#cid"), 0u);
    EXPECT_EQ(EndingEvent().values.count("#bid"), 0u);
    EXPECT_GT(finish->mMsg->eggchapterinfo.chapterid, 0) << "the bonus chapter comes with it";
}

} // namespace
