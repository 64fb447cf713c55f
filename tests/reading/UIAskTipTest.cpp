// The questioning banner on a headless bus: banners arrive by message 25,
// the retry button is pressed as the reader would, and the retry's messages
// are caught as they leave.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Button.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "reading/AskTipHelper.h"
#include "story/StoryEnums.h"
#include "tests/startup/update/UpdateFixture.h"
#include "tests/testkit/BusWatcher.h"

namespace {

using testkit::Catcher;

// Sends the panel one kind of banner after another and checks how long it stays, whether its
// action runs and what a retry sends. Two catchers stand at the receiving end, one for the message
// that asks the chapter again and one for the message that stops the scene; the first also serves
// as the sender. Banners other than a failure leave after about two seconds. A failure holds the
// screen until it is retried, so the tests run far past that time to tell the two apart.
class UIAskTipTest : public testkit::BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        AskTipHelper::RegisterDefaultPrefab();
        engine::Node* node = Prefabs::Instantiate(AskTipHelper::PREFAB, nullptr);
        ASSERT_NE(node, nullptr);
        tip = node->GetComponent<AskTipHelper>();
        ASSERT_NE(tip, nullptr);
        logic = engine::Node::Create("Logic")->AddComponent<Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::RetryAsk });
        ui = engine::Node::Create("UI")->AddComponent<Catcher<UIShowBase>>(std::vector<uint16_t> { ChannelUI::UIStopAsk });
        RunFrames(1);
    }
    // The action travels with the banner as Func and may run seconds later, so whatever it
    // captures by reference must live that long.
    void Send(eAskTipType type, std::function<void()> after = nullptr)
    {
        auto msg = MsgData<eAskTipType>::Create(ChannelUI::UIShowAskTip, type);
        msg->Func = std::move(after);
        logic->SendMsg(std::static_pointer_cast<MsgBase>(msg));
        RunFrames(1);
    }
    // The retry's messages in the order they left.
    std::vector<uint16_t> RetrySent() const
    {
        std::vector<uint16_t> out;
        // All of logic's catches come before ui's, so two retries give RetryAsk twice and then
        // UIStopAsk twice.
        for (auto& m : logic->got)
            out.push_back(m->MsgId);
        for (auto& m : ui->got)
            out.push_back(m->MsgId);
        return out;
    }

    AskTipHelper* tip = nullptr;
    Catcher<LogicBase>* logic = nullptr;
    Catcher<UIShowBase>* ui = nullptr;
};

} // namespace

TEST_F(UIAskTipTest, StartSuccessAndReasoningGoByThemselvesAndFailureWaitsForRetry)
{
    struct Case {
        eAskTipType type;
        bool staysUp;
    };
    for (auto [type, staysUp] : std::initializer_list<Case> {
             { eAskTipType::ASK_TIP_TYPE_START, false },
             { eAskTipType::ASK_TIP_TYPE_SUC, false },
             { eAskTipType::ASK_TIP_TYPE_REASON, false },
             { eAskTipType::ASK_TIP_TYPE_FAIL, true },
         }) {
        SCOPED_TRACE(static_cast<int>(type));
        // Clears away what the previous kind left, so that the banner checked next is surely the
        // new one.
        tip->HideNow();
        int after = 0;
        Send(type, [&after] { ++after; });
        ASSERT_TRUE(tip->ISDisplay());
        EXPECT_EQ(tip->mBtnRetry->GetNode()->ActiveSelf(), staysUp);
        EXPECT_EQ(tip->mMask->ActiveSelf(), staysUp) << "only the failure blocks the screen";
        RunFor(1.9);
        EXPECT_TRUE(tip->ISDisplay());
        EXPECT_EQ(after, 0);
        RunFor(0.5);
        EXPECT_EQ(tip->ISDisplay(), staysUp);
        EXPECT_EQ(after, type == eAskTipType::ASK_TIP_TYPE_REASON ? 1 : 0) << "only reasoning runs its action";
        // Long enough to show that a failure has no late hide and that the others do not come
        // back.
        RunFor(60);
        EXPECT_EQ(tip->ISDisplay(), staysUp);
    }
    EXPECT_TRUE(RetrySent().empty());
}

TEST_F(UIAskTipTest, RetryAsksTheChapterAgainOnceAndStopsTheScene)
{
    Send(eAskTipType::ASK_TIP_TYPE_FAIL);
    tip->mBtnRetry->Press();
    tip->mBtnRetry->Press();
    RunFrames(1);
    // Called directly, past the button, so the banner itself has to refuse a retry already made.
    // Three tries thus leave a single pair of messages.
    tip->OnRetryClick();
    EXPECT_EQ(RetrySent(), (std::vector<uint16_t> { ChannelLogic::RetryAsk, ChannelUI::UIStopAsk }));
    RunFor(0.5);
    EXPECT_FALSE(tip->ISDisplay());

    // The next failure can be retried again; a start banner has no retry.
    Send(eAskTipType::ASK_TIP_TYPE_START);
    // The retry button is hidden on a start banner and cannot be pressed, hence the direct call.
    // The count stays at 2 and goes to 4 only with the next failure's retry.
    tip->OnRetryClick();
    EXPECT_EQ(RetrySent().size(), 2u);
    Send(eAskTipType::ASK_TIP_TYPE_FAIL);
    tip->mBtnRetry->Press();
    EXPECT_EQ(RetrySent().size(), 4u);
}

// The start banner comes one second into the reasoning one. The check at 2.5 s lies past the old
// banner's end at 2 s but before the new one's at 3 s; the last at 3.5 s lies past both. The
// replaced action runs at the change, and the count of 1 at the end shows that it did not run
// again when its own time came.
TEST_F(UIAskTipTest, ABannerThatReplacesAnotherKeepsItsOwnTime)
{
    int after = 0;
    Send(eAskTipType::ASK_TIP_TYPE_REASON, [&after] { ++after; });
    RunFor(1.0);
    Send(eAskTipType::ASK_TIP_TYPE_START);
    EXPECT_EQ(after, 1) << "the replaced reasoning banner's action still runs";
    RunFor(1.5);
    EXPECT_TRUE(tip->ISDisplay()) << "the old banner's hide must not take the new one away";
    EXPECT_EQ(tip->TipType(), eAskTipType::ASK_TIP_TYPE_START);
    RunFor(1.0);
    EXPECT_FALSE(tip->ISDisplay());
    EXPECT_EQ(after, 1);

    // A failure arriving during a start banner stays.
    Send(eAskTipType::ASK_TIP_TYPE_START);
    RunFor(1.0);
    Send(eAskTipType::ASK_TIP_TYPE_FAIL);
    // The start banner's hide would have fallen due a second into this wait.
    RunFor(5.0);
    EXPECT_TRUE(tip->ISDisplay());
}

// The retry comes by itself between 1.9 s and 2.1 s, so the reader still sees the failure, and
// sends the same pair of messages as a press.
TEST_F(UIAskTipTest, AnAutomaticReaderRetriesALostSceneByItself)
{
    tip->mAutoRetry = true;
    Send(eAskTipType::ASK_TIP_TYPE_FAIL);
    RunFor(1.9);
    EXPECT_TRUE(RetrySent().empty());
    RunFor(0.2);
    EXPECT_EQ(RetrySent(), (std::vector<uint16_t> { ChannelLogic::RetryAsk, ChannelUI::UIStopAsk }));
}
