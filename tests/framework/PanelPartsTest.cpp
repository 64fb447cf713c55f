/*
 * Checks the small parts that panels are built from: duration text, a click guard, the title bar,
 * the state view and a tool that places an icon from the screen corner. The text cases need no UI;
 * the others hang their part under a fresh panel on the PanelTest canvas, drive it with presses,
 * taps and elapsed time, then read its fields and node positions. The notch hook is static state
 * shared between tests, so the fixture resets it after each one.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoString.h"
#include "framework/FormatTimeText.h"
#include "framework/OnClickDelayAction.h"
#include "framework/TopLeftIconHelper.h"
#include "framework/UINodes.h"
#include "framework/UINotchBase.h"
#include "framework/UIPictures.h"
#include "framework/UIStateHelper.h"
#include "framework/UITitleBase.h"
#include "tests/framework/PanelTest.h"

using namespace engine;

namespace {

class PanelPartsTest : public paneltest::PanelTest {
protected:
    void TearDown() override
    {
        // The hook outlives the test that sets it; left in place, later title bars would still be
        // laid out for a notch.
        UINotchBase::HasNotch = nullptr;
        PanelTest::TearDown();
    }
    Node* Panel()
    {
        // Stretched over the canvas, so a part placed in it is laid out against the full 1920×1080
        // area.
        auto* panel = UINodes::MakeStretched("Panel", canvasNode);
        RunFrames(1);
        return panel;
    }
};

TEST(FormatTimeTextTest, SpellsOutTheSpanInItsLargestUnits)
{
    struct Case {
        int64_t ms;
        const char* text;
    };
    // Units that come to zero are left out, and a month counts as 30 days. 3723000 ms is 3723 s,
    // or 3600 + 2 × 60 + 3; 2592000000 ms is 30 × 86400000. Less than one second, zero and
    // negative spans give an empty text.
    for (auto [ms, text] : std::initializer_list<Case> {
             { 3723000, "1小时2分钟3秒" },
             { 59999, "59秒" },
             { 999, "" },
             { 0, "" },
             { -5000, "" },
             { 60000, "1分钟" },
             { 2592000000, "1个月" },
             { 2592000000 + 86400000 + 1000, "1个月1天1秒" },
         })
        EXPECT_EQ(FormatTimeText(ms), text) << ms;
    // A floating-point argument is in seconds, not milliseconds, and its fraction is dropped:
    // 3725.9 becomes 3600 + 2 × 60 + 5. Infinity and NaN have no units to spell out and give an
    // empty text.
    EXPECT_EQ(FormatTimeText(3725.9), "1小时2分钟5秒");
    EXPECT_EQ(FormatTimeText(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(FormatTimeText(std::nan("")), "");
}

TEST_F(PanelPartsTest, ClickGuardTakesTheFirstClickAndThenOnlyClicksMoreThanItsIntervalApart)
{
    auto* button = UINodes::MakeButton("Btn", Panel(), { 0.5f, 0.5f }, { 0, 0 }, { 100, 100 }, "Common/btn_primary");
    int other = 0, runs = 0;
    button->onClick.AddListener([&] { ++other; });
    OnClickDelayAction::SetDelayClickListener(button, [&] { ++runs; }, 1.0f);

    button->Press(); // at once after start
    // The presses fall at 0, 0.5, 0.9 and 1.1 s with an interval of 1 s. Those at 0.5 and 0.9 are
    // refused and do not restart the interval, otherwise the one at 1.1 would be refused too.
    RunFor(0.5);
    button->Press();
    EXPECT_EQ(runs, 1);
    RunFor(0.4); // still within the second after the accepted click
    button->Press();
    EXPECT_EQ(runs, 1);
    RunFor(0.2);
    button->Press();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(other, 0) << "the guard replaces the button's other handlers";

    // Installing again keeps one guard and takes the new action and interval.
    int second = 0;
    // No time has passed since the press accepted above, so the new interval of 2 s is measured
    // from here: 1.5 s is too early, 2.1 s is enough.
    OnClickDelayAction::SetDelayClickListener(button, [&] { ++second; }, 2.0f);
    RunFor(1.5);
    button->Press();
    EXPECT_EQ(second, 0);
    RunFor(0.6);
    button->Press();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(runs, 2);
}

TEST_F(PanelPartsTest, TitleBarLoadsEachTypesPictureAndShowsTheRightButtonAndRuleByType)
{
    auto* title = UITitleBase::Create(Panel(), eBaseTitleUIType::TITLE_TYPE_ATTR);
    EXPECT_EQ(title->mCurrType, eBaseTitleUIType::TITLE_TYPE_ATTR);
    ASSERT_NE(title->mIVTitle->GetSprite(), nullptr);
    EXPECT_TRUE(title->mIVTitle->PreserveAspect());

    struct Case {
        eBaseTitleUIType type;
        bool right, bottom;
    };
    // One title bar goes through all the types in turn, so each call must also undo what the type
    // before it switched on. The right button goes on for DEBRIS and off again for DIALY; the
    // bottom rule goes off for DIALY, on for NOTES and off for SYSTEM.
    for (auto [type, right, bottom] : std::initializer_list<Case> {
             { eBaseTitleUIType::TITLE_TYPE_SAVE_STORE, false, true },
             { eBaseTitleUIType::TITLE_TYPE_DEBRIS, true, true },
             { eBaseTitleUIType::TITLE_TYPE_DIALY, false, false },
             { eBaseTitleUIType::TITLE_TYPE_MAKER, false, false },
             { eBaseTitleUIType::TITLE_TYPE_MAP, false, false },
             { eBaseTitleUIType::TITLE_TYPE_NOTES, false, true },
             { eBaseTitleUIType::TITLE_TYPE_SYSTEM, false, false },
         }) {
        title->setBaseTitleUI([] { }, type);
        EXPECT_EQ(title->mCurrType, type);
        EXPECT_EQ(title->mIVTitle->GetSprite(), UIPictures::Get(UITitleBase::TitlePicture(type))) << int(type);
        EXPECT_EQ(title->mBtnRight->GetNode()->ActiveSelf(), right) << int(type);
        EXPECT_EQ(title->mIVBottom->GetNode()->ActiveSelf(), bottom) << int(type);
    }
    // NONE keeps the title as it is but still takes the new actions.
    int back = 0;
    // SYSTEM was the last type in the loop, so that is the one NONE has to leave in place.
    title->setBaseTitleUI([&] { ++back; }, eBaseTitleUIType::TITLE_TYPE_NONE);
    EXPECT_EQ(title->mCurrType, eBaseTitleUIType::TITLE_TYPE_SYSTEM);
    Tap(title->mBtnBack->GetNode());
    EXPECT_EQ(back, 1);
}

TEST_F(PanelPartsTest, TitleBarMovesItsButtonsInFromANotch)
{
    // Set before Create, because the button offsets are checked straight after it.
    UINotchBase::HasNotch = [] { return true; };
    auto* title = UITitleBase::Create(Panel(), eBaseTitleUIType::TITLE_TYPE_DEBRIS);
    EXPECT_EQ(title->mBtnBack->GetNode()->Rect().anchoredPosition.x, UITitleBase::BACK_X_NOTCH);
    EXPECT_EQ(title->mBtnRight->GetNode()->Rect().anchoredPosition.x, UITitleBase::RIGHT_X_NOTCH);

    int right = 0;
    // MAP hides the right button, but the right action passed here is kept: once setRightImage
    // shows the button again, a tap runs it.
    title->setBaseTitleUI([] { }, [&] { ++right; }, eBaseTitleUIType::TITLE_TYPE_MAP);
    EXPECT_FALSE(title->mBtnRight->GetNode()->ActiveSelf());
    title->setRightImage("Common/arrow_right");
    EXPECT_TRUE(title->mBtnRight->GetNode()->ActiveSelf());
    EXPECT_EQ(title->mBtnRight->GetNode()->Rect().anchoredPosition.x, UITitleBase::RIGHT_X_NOTCH);
    Tap(title->mBtnRight->GetNode());
    EXPECT_EQ(right, 1);
}

TEST_F(PanelPartsTest, StateViewShowsEachStateAndRetriesOnlyAfterANetworkErrorWithAnAction)
{
    auto* state = UIStateHelper::Create(Panel());
    EXPECT_FALSE(state->GetNode()->ActiveSelf());

    struct Case {
        eDataState state;
        const char* text;
    };
    for (auto [kind, text] : std::initializer_list<Case> {
             { eDataState::TYPE_ERROR_NET, DwpoString::NET_ERROR_TIP },
             { eDataState::TYPE_EMPTY_REASON_NOTE, DwpoString::REASON_NOTE_EMPTY_TIP },
             { eDataState::TYPE_EMPTY_DEBRIS, DwpoString::DEBRIS_EMPTY_TIP },
             { eDataState::TYPE_EMPTY_MAP, DwpoString::MAP_EMPTY_TIP },
         }) {
        state->SetState(kind);
        EXPECT_TRUE(state->GetNode()->ActiveSelf());
        EXPECT_EQ(state->mTVState->Text(), text);
        EXPECT_NE(state->mIVState->GetSprite(), nullptr);
        EXPECT_FALSE(state->mBtnRetry->GetNode()->ActiveSelf()) << "no retry without an action";
    }

    int retries = 0;
    // The action calls back into SetState on the view that is still running it, so the retry path
    // has to survive being hidden halfway through.
    state->SetState(eDataState::TYPE_ERROR_NET, [&] {
        ++retries;
        state->SetState(eDataState::TYPE_HIDE); // a retry that hides the view as its request goes out
    });
    EXPECT_TRUE(state->mBtnRetry->GetNode()->ActiveSelf());
    Tap(state->mBtnRetry->GetNode());
    EXPECT_EQ(retries, 1);
    EXPECT_FALSE(state->GetNode()->ActiveSelf());

    state->SetState(eDataState::TYPE_EMPTY_MAP, [&] { ++retries; });
    // Calling the handler directly shows that OnRetry itself checks the state and does not rely on
    // the button being out of reach.
    state->OnRetry();
    EXPECT_EQ(retries, 1) << "an empty list is not retried";
}

TEST_F(PanelPartsTest, TopLeftToolPlacesTheIconFromTheCornerAndKeepsItsAnchors)
{
    auto* panel = Panel();
    // The 10 × 10 size is a placeholder; the tool is expected to replace it with the picture's own
    // 88 × 88.
    auto* icon = UINodes::MakeNode("Icon", panel, { 0.5f, 0.5f }, { 0, 0 }, { 10, 10 });
    UINodes::MakeImage(icon, UIPictures::Get("Common/btn_back")); // 88 x 88
    auto* tool = icon->AddComponent<TopLeftIconHelper>();
    // The gap between the screen corner and the icon's left and top edges, not its centre.
    tool->TopLeft = { 30, 20 };
    tool->UpdateIconPos({ 1920, 1080 });
    RunFrames(1);

    // Half of this size, 44, goes into the centre position checked below.
    EXPECT_EQ(icon->Rect().sizeDelta.x, 88);
    EXPECT_EQ(icon->Rect().anchorMin.x, 0.5f) << "its own anchors are back";
    // Centre 30 + 44 from the left edge and 20 + 44 below the top edge.
    EXPECT_FLOAT_EQ(icon->Rect().anchoredPosition.x, -960 + 74);
    // With centre anchors y grows upwards from the middle, so the top edge is at 540 and the
    // icon's centre at 540 - 64 = 476.
    EXPECT_FLOAT_EQ(icon->Rect().anchoredPosition.y, 540 - 64);
    EXPECT_EQ(icon->GetComponent<TopLeftIconHelper>(), nullptr) << "the tool removes itself";
}

} // namespace
