// The transition before a node: the node goes on (CanNextAction) exactly
// once, when the screen is covered, and the cover clears and hides.
#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/ui/Image.h"
#include "reading/UIEffect.h"
#include "story/StoryEnums.h"
#include "tests/reading/SceneEffectsFixture.h"

namespace {

// Plays the transitions one by one and checks the moment at which the covered screen hands over to
// the node. Over() gives each transition its own counter, which must go up by exactly one even if
// another transition replaces it. Slow and push kinds hand over once EFFECT_TIME has passed, fast
// ones at once. After that the cover holds, fades and hides, which is timed from the same
// constants.
class UIEffectTest : public effecttest::SceneEffectsTest {
protected:
    void SetUp() override
    {
        SceneEffectsTest::SetUp();
        panel = UIEffect::Create(canvasNode);
        RunFrames(1);
    }
    // Takes the kind as a plain number so that a test can also send one that eOverType does not
    // have.
    void Over(int type, int& calls)
    {
        MsgUIEffect msg(ChannelUI::UIShowEffectOver);
        msg.Type = type;
        msg.CanNextAction = [&calls] { ++calls; };
        Send(msg);
    }
    UIEffect* panel = nullptr;
};

TEST_F(UIEffectTest, HandsOverOnceWhenTheScreenIsCoveredThenClears)
{
    struct Case {
        const char* what;
        eOverType type;
        double coveredAt; // seconds after the message
        engine::Color color;
    };
    // Counted from the moment of cover: first the hold, then a fade that lasts as long as fading
    // in.
    const double clearAt = UIEffect::HOLD_SECONDS + UIEffect::EFFECT_TIME;
    for (const auto& c : std::initializer_list<Case> {
             { "slow white", eOverType::TYPE_WHITE_SLOW, UIEffect::EFFECT_TIME, engine::Color::White() },
             { "slow black", eOverType::TYPE_BLACK_SLOW, UIEffect::EFFECT_TIME, engine::Color::Black() },
             { "fast white", eOverType::TYPE_WHITE_FAST, 0, engine::Color::White() },
             { "fast black", eOverType::TYPE_BLACK_FAST, 0, engine::Color::Black() },
             { "white push", eOverType::TYPE_WHITE_PUSH, UIEffect::EFFECT_TIME, engine::Color::White() },
             { "black push", eOverType::TYPE_BLACK_PUSH, UIEffect::EFFECT_TIME, engine::Color::Black() },
         }) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        Over(static_cast<int>(c.type), calls);
        EXPECT_TRUE(panel->ISDisplay());
        // Fast kinds cover at once, so their single call must have come by the time Over()
        // returns.
        if (c.coveredAt > 0) {
            EXPECT_EQ(calls, 0);
            RunFor(c.coveredAt - 0.05);
            EXPECT_EQ(calls, 0) << "the node shows before the screen is covered";
            RunFor(0.1);
        }
        EXPECT_EQ(calls, 1);
        // Covered: opaque and in place.
        EXPECT_NEAR(panel->mIVBack->GetColor().a, 1.0f, 1e-3);
        // A push moves the node in, so opaque alone is not enough; it must also have arrived at
        // its place.
        EXPECT_NEAR(panel->GetNode()->Rect().anchoredPosition.x, 0.0f, 1.0f);
        EXPECT_EQ(panel->mIVBack->GetColor().r, c.color.r);
        // Slow kinds are 0.05 s past the cover here and fast ones at it, so this ends 0.05 s or
        // 0.1 s before the hide, and the next 0.2 s go past it for both.
        RunFor(clearAt - 0.1);
        EXPECT_TRUE(panel->ISDisplay());
        RunFor(0.2);
        EXPECT_FALSE(panel->ISDisplay());
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(UIEffectTest, ASlowTransitionFadesInLinearly)
{
    int calls = 0;
    Over(static_cast<int>(eOverType::TYPE_BLACK_SLOW), calls);
    RunFor(UIEffect::EFFECT_TIME / 2);
    EXPECT_NEAR(panel->mIVBack->GetColor().a, 0.5f, 0.03f);
    EXPECT_TRUE(panel->mIVBack->raycastTarget) << "a tap must not read on under the cover";
}

// The node waits for its call, so a kind that plays nothing must still give it, or the story would
// stand still.
TEST_F(UIEffectTest, AnUnknownKindGoesOnAtOnce)
{
    int calls = 0;
    Over(9, calls);
    EXPECT_EQ(calls, 1);
    RunFrames(1);
    EXPECT_FALSE(panel->ISDisplay());
}

TEST_F(UIEffectTest, ASecondTransitionReplacesThePlayingOneAndEachHandsOverOnce)
{
    int first = 0, second = 0;
    Over(static_cast<int>(eOverType::TYPE_WHITE_SLOW), first);
    RunFor(0.5);
    Over(static_cast<int>(eOverType::TYPE_BLACK_SLOW), second);
    EXPECT_EQ(first, 1) << "the replaced transition's node still goes on";
    EXPECT_EQ(second, 0);
    // By now the first transition's own time is up too; its count staying at 1 shows that no
    // second call comes from it.
    RunFor(UIEffect::EFFECT_TIME + 0.05);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    RunFor(4);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(panel->ISDisplay());

    // One that already handed over is simply replaced.
    Over(static_cast<int>(eOverType::TYPE_WHITE_FAST), first);
    Over(static_cast<int>(eOverType::TYPE_BLACK_FAST), second);
    // Each count goes from 1 to 2. A further call for the replaced fast white, which had already
    // handed over, would make the first 3.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
}

} // namespace
