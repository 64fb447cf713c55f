/*
 * Drives the ask panel with question and result messages and reads back what it commits. A test
 * creates the panel with or without headless mode, sends a question, then either taps choices or
 * just lets frames pass. The panel has to exist before the question is sent. The catcher keeps its
 * messages for the whole test, so each expected list repeats the earlier commits and adds the new
 * ones.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "story/StoryEnums.h"
#include "tests/companions/StandInFixture.h"

using namespace standintest;

namespace {

// Option ids are conid * 10 + i with i counted from 1, so question 7 offers 71, 72 and 73. Ids of
// different questions stay apart as long as a question has fewer than ten options.
std::shared_ptr<MsgBase> Question(int conid, int options)
{
    auto msg = std::make_shared<MsgUIOption>(ChannelUI::UIShowAsk);
    msg->Con.conid = conid;
    msg->Con.cont = "他说自己十点就睡死了。";
    msg->Con.optype = static_cast<int>(eOptionType::OPT_TYPE_ASK);
    for (int i = 1; i <= options; ++i)
        msg->Con.optionlist.push_back(JOption { conid * 10 + i, "答案" + std::to_string(i), 0 });
    return msg;
}

std::shared_ptr<MsgBase> Result(int answerType) { return MsgData<int>::Create(ChannelUI::UIShowAskResult, answerType); }

} // namespace

class UIAskStandInTest : public StandInTest {
protected:
    UIAskStandIn* Ask(bool headless)
    {
        auto* panel = UIStandIn::Create<UIAskStandIn>(canvasNode, "UIAskStandIn", headless);
        RunFrames(1);
        return panel;
    }
    // The option ids committed, each with its commit type.
    std::vector<std::pair<int, int>> Commits() const
    {
        std::vector<std::pair<int, int>> out;
        for (auto& m : catcher->got)
            if (m->MsgId == ChannelLogic::CommitOption) {
                auto& commit = m->As<MsgData<std::vector<int>>>();
                // An empty commit is listed as id 0, which no option built by Question(7, ...) or
                // Question(8, ...) has, so it fails the comparison instead of crashing on front().
                out.push_back({ commit.data.empty() ? 0 : commit.data.front(), commit.Type });
            }
        return out;
    }
};

TEST_F(UIAskStandInTest, CommitsOnePickAsAQuestioningAnswer)
{
    auto* panel = Ask(false);
    Send(Question(7, 3));
    ASSERT_TRUE(panel->ISDisplay());
    EXPECT_TRUE(panel->mBtnChoices[2]->GetNode()->ActiveSelf());
    EXPECT_FALSE(panel->mBtnChoices[3]->GetNode()->ActiveSelf());
    Tap(panel->mBtnChoices[1]->GetNode());
    // The first pick, 72, has no result yet, so this second tap must add no commit.
    Tap(panel->mBtnChoices[0]->GetNode());
    using Commit = std::vector<std::pair<int, int>>;
    EXPECT_EQ(Commits(), (Commit { { 72, UIAskStandIn::COMMIT_TYPE_ASK } }));

    // A failed commit lets the reader pick again.
    Send(Result(-1));
    Tap(panel->mBtnChoices[0]->GetNode());
    EXPECT_EQ(Commits(), (Commit { { 72, 10 }, { 71, 10 } }));

    // The verdict is shown for a moment; stopping the scene hides it at once.
    Send(Result(1));
    EXPECT_TRUE(panel->ISDisplay());
    Send(MsgBase::CreateMsg(ChannelUI::UIStopAsk));
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_EQ(Commits().size(), 2u);
}

// Result(0) rejects 71 and Result(1) accepts 81. On the second reading question 7 therefore moves
// on to 72, while question 8 repeats 81.
TEST_F(UIAskStandInTest, HeadlessTriesTheNextAnswerAfterAWrongOne)
{
    auto* panel = Ask(true);
    Send(Question(7, 2));
    RunFrames(2);
    Send(Result(0));
    Send(Question(8, 2));
    RunFrames(2);
    Send(Result(1));
    // The scene failed and is read again from its start.
    Send(MsgBase::CreateMsg(ChannelUI::UIStopAsk));
    Send(Question(7, 2));
    RunFrames(2);
    Send(Question(8, 2));
    RunFor(3);
    using Commit = std::vector<std::pair<int, int>>;
    EXPECT_EQ(Commits(), (Commit { { 71, 10 }, { 81, 10 }, { 72, 10 }, { 81, 10 } }));
    EXPECT_FALSE(panel->ISDisplay());
}
