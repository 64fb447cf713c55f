/*
 * Checks when a button accepts a click and which tint its image shows. The fixture puts one button
 * with an image on a canvas and counts its clicks; the tests inject pointer input or change
 * components, run frames and then read the count or the tint. Frames have to run in between, since
 * input and state changes are taken up there. The table tests rebuild the whole fixture for each
 * case, so that no group or flag carries over.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

// The members are public because the lambdas in the case tables reach them through a ButtonTest&,
// which protected access would not allow from the class gtest derives for each test.
class ButtonTest : public uitest::UITest {
public:
    void SetUp() override
    {
        UITest::SetUp();
        // Reset here and not only in the initialiser, because the table tests call SetUp() several
        // times on the same object.
        clicks = 0;
        node = Box("Button", {}, { 200, 80 });
        image = node->AddComponent<Image>();
        button = node->AddComponent<Button>();
        // Without a fade the tint changes at once, so one frame is enough to compare it with an
        // exact colour.
        button->colors.fadeDuration = 0;
        button->onClick.AddListener([this] { ++clicks; });
    }
    Node* node = nullptr;
    Image* image = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, NotInteractableButtonsIgnoreTaps)
{
    struct Case {
        const char* what;
        std::function<void(ButtonTest&)> arrange;
        int clicks;
    };
    for (auto& c : std::vector<Case> {
             { "interactable", [](ButtonTest&) { }, 1 },
             { "switched off", [](ButtonTest& t) { t.button->SetInteractable(false); }, 0 },
             { "in a group that is not interactable", [](ButtonTest& t) { t.canvasNode->AddComponent<CanvasGroup>()->interactable = false; }, 0 },
             { "disabled component", [](ButtonTest& t) { t.button->enabled = false; }, 0 },
         }) {
        SCOPED_TRACE(c.what);
        // These calls come on top of the pair gtest makes around the test, so SetUp() and
        // TearDown() have to stand being repeated.
        SetUp();
        c.arrange(*this);
        RunFrames(1);
        Tap(node);
        EXPECT_EQ(clicks, c.clicks);
        TearDown();
    }
}

TEST_F(ButtonTest, TintFollowsHoverPressAndDisabled)
{
    // The layout must be up to date before the button's screen position is asked for.
    ui().Refresh();
    Vec2 at = ui().ScreenCenterOf(node);
    EXPECT_EQ(image->GetTint(), button->colors.normalColor);
    events().InjectPointerMove(at);
    RunFrames(1);
    EXPECT_EQ(image->GetTint(), button->colors.highlightedColor);
    events().InjectPointerDown(at);
    RunFrames(1);
    EXPECT_EQ(image->GetTint(), button->colors.pressedColor);
    events().InjectPointerUp(at);
    // The pointer leaves in the same frame as the release. If it stayed over the button, the
    // highlighted colour would be expected here, not the normal one.
    events().InjectPointerMove({ 1, 1 });
    RunFrames(1);
    EXPECT_EQ(image->GetTint(), button->colors.normalColor);
    button->SetInteractable(false);
    RunFrames(1);
    EXPECT_EQ(image->GetTint(), button->colors.disabledColor);
    // The panel's own colour is untouched by the transitions.
    EXPECT_EQ(image->GetColor(), Color::White());
}

// One frame is shorter than the 0.1 s fade, so the red channel must lie strictly between its
// normal 1 and the pressed value. After another 0.2 s the fade is over and the colour matches
// exactly.
TEST_F(ButtonTest, TintFadesOverItsDuration)
{
    button->colors.fadeDuration = 0.1f;
    ui().Refresh();
    events().InjectPointerDown(ui().ScreenCenterOf(node));
    RunFrames(1);
    Color mid = image->GetTint();
    EXPECT_LT(mid.r, 1.0f);
    EXPECT_GT(mid.r, button->colors.pressedColor.r);
    RunFor(0.2);
    EXPECT_EQ(image->GetTint(), button->colors.pressedColor);
}

TEST_F(ButtonTest, ListenerMayDestroyItsOwnButton)
{
    // This listener runs after the counting one from SetUp(), so the click is counted and the node
    // is then destroyed while the button is still handling it.
    button->onClick.AddListener([this] { Node::Destroy(node); });
    Tap(node);
    RunFrames(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(canvasNode->ChildCount(), 0u);
}

// The widget keeps its interactable answer between frames: every change that
// can lock or free it must be seen in the next frame.
TEST_F(ButtonTest, DisabledTintFollowsGroupChangesAfterItWasShown)
{
    // Each case has a setup that is shown first and a change made afterwards; disabled is the
    // state expected after the change.
    struct Case {
        const char* what;
        std::function<void(ButtonTest&)> before, change;
        bool disabled;
    };
    auto lockedGroup = [](ButtonTest& t) { t.canvasNode->AddComponent<CanvasGroup>()->interactable = false; };
    for (auto& c : std::vector<Case> {
             { "a group above locks", [](ButtonTest& t) { t.canvasNode->AddComponent<CanvasGroup>(); },
                 [](ButtonTest& t) { t.canvasNode->GetComponent<CanvasGroup>()->interactable = false; }, true },
             { "a locked group is added above", [](ButtonTest&) { }, lockedGroup, true },
             { "a locked group is switched off", lockedGroup,
                 [](ButtonTest& t) { t.canvasNode->GetComponent<CanvasGroup>()->enabled = false; }, false },
             { "a locked group is destroyed", lockedGroup,
                 [](ButtonTest& t) { t.canvasNode->GetComponent<CanvasGroup>()->Destroy(); }, false },
             { "an inner group stops asking the ones above", lockedGroup,
                 [](ButtonTest& t) { t.node->AddComponent<CanvasGroup>()->ignoreParentGroups = true; }, false },
             { "the button moves out from under a locked group",
                 [](ButtonTest& t) {
                     // The locked box is a sibling of the button under the canvas, so moving the
                     // button back to the canvas takes it out of the group's reach.
                     auto* locked = t.Box("Locked", {}, { 400, 400 });
                     locked->AddComponent<CanvasGroup>()->interactable = false;
                     t.node->SetParent(locked);
                 },
                 [](ButtonTest& t) { t.node->SetParent(t.canvasNode); }, false },
         }) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.before(*this);
        // These frames come before the change so that the button has already worked out and shown
        // its first answer. Without them a stale answer would go unnoticed.
        RunFrames(2);
        c.change(*this);
        RunFrames(2);
        EXPECT_EQ(image->GetTint(), c.disabled ? button->colors.disabledColor : button->colors.normalColor);
        TearDown();
    }
}
