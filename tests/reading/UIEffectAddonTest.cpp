// Flashes and the eye opening: a flash never holds the text; the eye opening
// starts it 4.5 s in, exactly once, and leaves the panel as it found it.
#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/ui/Image.h"
#include "reading/UIEffectAddon.h"
#include "story/StoryEnums.h"
#include "tests/reading/SceneEffectsFixture.h"

namespace {

// Plays add-on effects on one panel and counts how often each calls back to let the text start.
// Each effect gets its own counter through Addon(), so when one replaces another the test can tell
// whose text was started. The waits are built from the panel's own time constants and stop just
// before and just after a moment of interest. Colour, scale and sprite are read back to see the
// effect at work and to see it undone.
class UIEffectAddonTest : public effecttest::SceneEffectsTest {
protected:
    void SetUp() override
    {
        SceneEffectsTest::SetUp();
        panel = UIEffectAddon::Create(canvasNode);
        RunFrames(1);
    }
    void Addon(eAddonType type, int& calls)
    {
        MsgUIEffect msg(ChannelUI::UIShowEffectAddon);
        msg.AddOnType = static_cast<int>(type);
        // Keeps a reference to the counter, which must outlive the effect: the eye opening calls
        // back only seconds later.
        msg.CanNextAction = [&calls] { ++calls; };
        Send(msg);
    }
    UIEffectAddon* panel = nullptr;
};

TEST_F(UIEffectAddonTest, AFlashBlinksThreeTimesAndHoldsNothing)
{
    for (auto [type, color] : std::initializer_list<std::pair<eAddonType, engine::Color>> {
             { eAddonType::TYPE_WHITE_SHAKE, engine::Color::White() },
             { eAddonType::TYPE_BLACK_SHAKE, engine::Color::Black() },
         }) {
        int calls = 0;
        Addon(type, calls);
        EXPECT_TRUE(panel->ISDisplay());
        EXPECT_EQ(panel->mIVBack->GetColor().r, color.r);
        // Each blink starts opaque again.
        RunFor(UIEffectAddon::FLASH_SECONDS * 1.5);
        // One and a half flashes in, the second blink is halfway through its fade from 1 to 0.
        EXPECT_NEAR(panel->mIVBack->GetColor().a, 0.5f, 0.1f);
        RunFor(UIEffectAddon::FLASH_SECONDS * 1.5 + 0.05);
        EXPECT_FALSE(panel->ISDisplay());
        EXPECT_EQ(calls, 0) << "the view types a flashed node's text itself";
    }
    int calls = 0;
    // A value that is no known kind shows nothing and does not call back either.
    Addon(static_cast<eAddonType>(7), calls);
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_EQ(calls, 0);
}

TEST_F(UIEffectAddonTest, TheEyeOpeningStartsTheTextAfterFourAndAHalfSecondsAndThenClears)
{
    int calls = 0;
    Addon(eAddonType::TYPE_OPEN_EYE, calls);
    EXPECT_TRUE(panel->ISDisplay());
    ASSERT_NE(panel->mIVBack->GetSprite(), nullptr) << "the eyelids are drawn";
    RunFor(2.0);
    engine::Vec2 scale = panel->GetNode()->Rect().localScale;
    EXPECT_GT(scale.y, 1.0f) << "the eye is blinking open";
    // Stops 0.05 s before the text is due; the next 0.1 s steps over that moment.
    RunFor(UIEffectAddon::EYE_TEXT_AT - 2.0 - 0.05);
    EXPECT_EQ(calls, 0);
    RunFor(0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(panel->ISDisplay());
    // Ends 0.05 s before the fade is over, so the panel must still be up; the 0.15 s after it go
    // past the end.
    RunFor(UIEffectAddon::EYE_FADE_AT + UIEffectAddon::EYE_FADE_SECONDS - UIEffectAddon::EYE_TEXT_AT - 0.1);
    EXPECT_TRUE(panel->ISDisplay());
    RunFor(0.15);
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_EQ(calls, 1);
    // The blinking scales the whole node and the eyelids set a sprite, so both must be put back or
    // the next flash would be drawn stretched and with eyelids.
    EXPECT_EQ(panel->GetNode()->Rect().localScale.x, 1.0f);
    EXPECT_EQ(panel->GetNode()->Rect().localScale.y, 1.0f);
    EXPECT_EQ(panel->mIVBack->GetSprite(), nullptr);
    EXPECT_EQ(panel->mIVBack->GetColor().a, 1.0f);
    RunFor(3);
    EXPECT_EQ(calls, 1);
}

TEST_F(UIEffectAddonTest, AnEyeOpeningCutShortByANewEffectStillStartsItsText)
{
    // A node may carry the eye opening and a flash: both come at once.
    int eye = 0, flash = 0;
    Addon(eAddonType::TYPE_OPEN_EYE, eye);
    RunFor(1);
    Addon(eAddonType::TYPE_WHITE_SHAKE, flash);
    EXPECT_EQ(eye, 1);
    // Passes the cut eye opening's own 4.5 s, when a timer left over from it would start the text
    // a second time.
    RunFor(8);
    EXPECT_EQ(eye, 1);
    EXPECT_EQ(flash, 0);
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_EQ(panel->GetNode()->Rect().localScale.x, 1.0f);

    // A second eye opening replaces the first; each starts its text once.
    int first = 0, second = 0;
    Addon(eAddonType::TYPE_OPEN_EYE, first);
    RunFor(2);
    Addon(eAddonType::TYPE_OPEN_EYE, second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    // The second opening's time counts from its own message, not from the first one's.
    RunFor(UIEffectAddon::EYE_TEXT_AT + 0.05);
    EXPECT_EQ(second, 1);
    RunFor(3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

} // namespace
