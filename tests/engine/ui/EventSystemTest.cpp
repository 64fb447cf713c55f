/*
 * Checks which node or listener receives pointer, wheel and key input. The fixture stacks a
 * full-screen panel over a button, and tests that are not about covering switch the panel off
 * first. Input is injected into a queue and handled when a frame runs, so several events can share
 * one frame and must keep their order. Screen positions come from the layout, which has to be
 * refreshed, or a frame run, after nodes are added or moved.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

// Two full-screen panels over a button, as the panel framework stacks them.
class EventSystemTest : public uitest::UITest {
public:
    // The panel is created after the button, so it is the later sibling and is drawn and hit
    // first. The click count is reset here because the table test calls SetUp() again for each
    // case.
    void SetUp() override
    {
        UITest::SetUp();
        clicks = 0;
        button = Box("Button", {}, { 300, 100 });
        button->AddComponent<Image>();
        btn = button->AddComponent<Button>();
        btn->onClick.AddListener([this] { ++clicks; });
        panel = Box("Panel", {}, {});
        panel->Rect().Stretch();
        panelImage = panel->AddComponent<Image>();
        panelImage->SetColor({ 0, 0, 0, 0.5f });
    }
    Node* button = nullptr;
    Button* btn = nullptr;
    Node* panel = nullptr;
    Image* panelImage = nullptr;
    int clicks = 0;
};

// The tap is aimed at the button's place on the screen, so a panel above it can catch it. Being
// invisible does not matter: alpha 0 on the image or on the group still blocks. What lets the tap
// through is moving the panel away, switching it or its graphic off, or turning off raycasts on
// either.
TEST_F(EventSystemTest, PanelsLetTapsThroughOnlyWhenHiddenOrNotBlocking)
{
    struct Case {
        const char* what;
        std::function<void(EventSystemTest&)> arrange;
        int clicks;
    };
    for (auto& c : std::vector<Case> {
             { "a shown panel covers the button", [](EventSystemTest&) { }, 0 },
             { "a panel moved 6000 units below", [](EventSystemTest& t) { t.panel->Rect().anchoredPosition = { 0, -(1080 + 6000) }; }, 1 },
             { "a fully transparent panel still catches taps", [](EventSystemTest& t) { t.panelImage->SetAlpha(0); }, 0 },
             { "a transparent group at alpha 0 still blocks", [](EventSystemTest& t) { t.panel->AddComponent<CanvasGroup>()->SetAlpha(0); }, 0 },
             { "a group that does not block raycasts", [](EventSystemTest& t) { t.panel->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, 1 },
             { "a graphic that is no raycast target", [](EventSystemTest& t) { t.panelImage->raycastTarget = false; }, 1 },
             { "an inactive panel", [](EventSystemTest& t) { t.panel->SetActive(false); }, 1 },
             { "a disabled graphic", [](EventSystemTest& t) { t.panelImage->enabled = false; }, 1 },
         }) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange(*this);
        Tap(button);
        EXPECT_EQ(clicks, c.clicks);
        TearDown();
    }
}

// Both nodes share the same centre, and the one added later wins. Making it the first sibling puts
// it below the button, and after a refresh the same point hits the button.
TEST_F(EventSystemTest, TopmostHitIsTheLastDrawn)
{
    panel->SetActive(false);
    Node* over = Box("Over", {}, { 100, 100 });
    over->AddComponent<Image>();
    ui().Refresh();
    EXPECT_EQ(events().HitNode(ui().ScreenCenterOf(button)), over);
    over->SetAsFirstSibling();
    ui().Refresh();
    EXPECT_EQ(events().HitNode(ui().ScreenCenterOf(button)), button);
}

// The mask is 200 wide around x = -400, so it ends at -300. The button's centre lies at -400 + 400
// = 0 and its left edge at -150, so no part of it shows through the mask and the tap must find
// nothing.
TEST_F(EventSystemTest, MaskedContentIsNotHitOutsideItsMask)
{
    panel->SetActive(false);
    Node* mask = Box("Mask", { -400, 0 }, { 200, 200 });
    mask->AddComponent<RectMask2D>();
    button->SetParent(mask);
    button->Rect().anchoredPosition = { 400, 0 }; // outside the mask, over the screen centre
    ui().Refresh();
    Tap(button);
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemTest, ClickNeedsDownAndUpOnTheSameWidgetWithoutDrag)
{
    panel->SetActive(false);
    ui().Refresh();
    Vec2 at = ui().ScreenCenterOf(button);
    events().InjectPointerDown(at);
    // The button is 100 high, so a release 400 away is well outside it, and the press does not
    // become a click.
    events().InjectPointerUp(at + Vec2 { 0, 400 });
    RunFrames(1);
    EXPECT_EQ(clicks, 0) << "released elsewhere";
    events().InjectPointerDown(at);
    // A slip of 3 stays on the button and is too short to begin a drag.
    events().InjectPointerUp(at + Vec2 { 3, 0 });
    RunFrames(1);
    EXPECT_EQ(clicks, 1) << "a small slip is still a click";
}

TEST_F(EventSystemTest, EnterExitDownUpReachTheNodeHandlers)
{
    panel->SetActive(false);
    auto* pe = button->AddComponent<PointerEvents>();
    std::vector<std::string> seen;
    pe->onEnter.AddListener([&](PointerEventData&) { seen.push_back("enter"); });
    pe->onExit.AddListener([&](PointerEventData&) { seen.push_back("exit"); });
    pe->onDown.AddListener([&](PointerEventData&) { seen.push_back("down"); });
    pe->onUp.AddListener([&](PointerEventData&) { seen.push_back("up"); });
    pe->onClick.AddListener([&](PointerEventData&) { seen.push_back("click"); });
    ui().Refresh();
    Vec2 at = ui().ScreenCenterOf(button);
    // The tap and the move away are handled in the same frame. The pointer was not over the button
    // before, so the tap has to produce the enter event ahead of the down event.
    events().InjectTap(at);
    events().InjectPointerMove({ 5, 5 });
    RunFrames(1);
    EXPECT_EQ(seen, (std::vector<std::string> { "enter", "down", "up", "click", "exit" }));
    EXPECT_EQ(clicks, 1) << "the button on the same node hears the click too";
}

TEST_F(EventSystemTest, KeysReachFocusedWidgetThenListeners)
{
    panel->SetActive(false);
    std::vector<eKey> heard;
    events().AddKeyListener([&](const KeyEventData& e) {
        heard.push_back(e.key);
        return true;
    });
    // A tapped button keeps no focus: Space goes to the listeners.
    Tap(button);
    // If the tap had left the focus on the button, this key could submit it and raise the click
    // count to 2.
    events().InjectKey(eKey::Space);
    RunFrames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(heard, (std::vector<eKey> { eKey::Space }));
    // Given focus, Enter submits it and Escape is left to the listeners.
    btn->Select();
    // Enter goes to the focused button and is not passed on, so the listener hears only Escape
    // after the earlier Space.
    events().InjectKey(eKey::Enter);
    events().InjectKey(eKey::Escape);
    RunFrames(1);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(heard, (std::vector<eKey> { eKey::Space, eKey::Escape }));
}

// The press is taken in one frame, the button is destroyed in the next, and the release comes
// after that. The event system must drop its pointer to the pressed widget when the widget goes,
// or the release would reach freed memory.
TEST_F(EventSystemTest, DestroyedPressedWidgetIsForgotten)
{
    panel->SetActive(false);
    ui().Refresh();
    Vec2 at = ui().ScreenCenterOf(button);
    events().InjectPointerDown(at);
    RunFrames(1);
    Node::Destroy(button);
    RunFrames(1);
    events().InjectPointerUp(at);
    RunFrames(1); // must not touch the destroyed button
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(events().Pressed(), nullptr);
}

// The press begins on a button inside the scrolled content. Once it turns into a drag, the scroll
// view takes over and the button gets neither a click nor a lasting pressed state.
TEST_F(EventSystemTest, DragStartingOnAButtonScrollsTheViewInsteadOfClicking)
{
    panel->SetActive(false);
    Node* view = Box("View", {}, { 600, 400 });
    view->AddComponent<Image>();
    auto* scroll = view->AddComponent<ScrollRect>();
    Node* content = Node::Create("Content", view);
    content->Rect().sizeDelta = { 600, 2000 };
    scroll->content = content;
    // Without inertia the content moves only with the pointer and does not coast on after the
    // release.
    scroll->inertia = false;
    button->SetParent(content);
    RunFrames(1);
    float before = content->Rect().anchoredPosition.y;
    Vec2 at = ui().ScreenCenterOf(button);
    // A move to a smaller screen y raises the content's anchored y, so the two axes run opposite
    // ways. The check asks for more than 100 of the 150 units, not for the full distance.
    events().InjectDrag(at, at - Vec2 { 0, 150 });
    RunFrames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_GT(content->Rect().anchoredPosition.y, before + 100);
    EXPECT_EQ(btn->CurrentState(), eSelectionState::Normal) << "the press ended when the drag began";
}

TEST_F(EventSystemTest, HeldKeysAreKnownUntilTheirReleaseOrTheWindowLosingTheKeyboard)
{
    std::vector<std::pair<eKey, bool>> heard; // key, repeat
    std::vector<eKey> released;
    events().AddKeyListener([&](const KeyEventData& k) {
        heard.push_back({ k.key, k.repeat });
        return false;
    });
    events().AddKeyUpListener([&](const KeyEventData& k) { released.push_back(k.key); });
    events().InjectKey(eKey::Ctrl);
    // The last argument marks a repeat of a key that is already down. Listeners hear it with the
    // repeat flag set, and the key still counts as held once, so it has a single release later.
    events().InjectKey(eKey::Ctrl, MOD_CTRL, true);
    events().InjectKey(eKey::H);
    RunFrames(1);
    EXPECT_TRUE(events().IsKeyHeld(eKey::Ctrl));
    EXPECT_TRUE(events().IsKeyHeld(eKey::H));
    EXPECT_EQ(heard, (std::vector<std::pair<eKey, bool>> { { eKey::Ctrl, false }, { eKey::Ctrl, true }, { eKey::H, false } }));
    events().InjectKeyUp(eKey::H);
    RunFrames(1);
    EXPECT_FALSE(events().IsKeyHeld(eKey::H));
    EXPECT_TRUE(events().IsKeyHeld(eKey::Ctrl));
    // Another window takes the keyboard: what was held is let go, once.
    events().ReleaseAllKeys();
    RunFrames(1);
    EXPECT_FALSE(events().IsKeyHeld(eKey::Ctrl));
    // H was released by its own event before all keys were let go, so it must not be reported a
    // second time. Ctrl follows from ReleaseAllKeys().
    EXPECT_EQ(released, (std::vector<eKey> { eKey::H, eKey::Ctrl }));
}

// Scroll listeners are asked before the widgets, and their return value decides whether the wheel
// goes further. Clicks of another button go to the secondary listeners and never count as a click
// on the widget below.
TEST_F(EventSystemTest, TheWheelAndTheOtherButtonsReachTheirListenersFirst)
{
    panel->SetActive(false);
    Node* view = Box("View", {}, { 600, 400 });
    view->AddComponent<Image>();
    auto* scroll = view->AddComponent<ScrollRect>();
    Node* content = Node::Create("Content", view);
    content->Rect().sizeDelta = { 600, 2000 };
    scroll->content = content;
    scroll->inertia = false;
    button->SetParent(content);
    RunFrames(1);
    const Vec2 at = ui().ScreenCenterOf(view);
    // The listener captures this flag by reference, so changing it later switches the same
    // listener from taking the wheel to passing it on.
    bool takeWheel = true;
    int wheels = 0, others = 0;
    events().AddScrollListener([&](const PointerEventData&) {
        ++wheels;
        return takeWheel;
    });
    events().AddSecondaryClickListener([&](const PointerEventData& e) {
        // The comparison adds 1 only for the right button, so another button reaching this
        // listener would not raise the count.
        others += e.button == ePointerButton::Right;
        return true;
    });
    const float before = content->Rect().anchoredPosition.y;
    events().InjectScroll(at, { 0, -1 });
    RunFrames(1);
    EXPECT_EQ(wheels, 1);
    EXPECT_EQ(content->Rect().anchoredPosition.y, before) << "a wheel taken by a listener does not scroll";
    takeWheel = false;
    events().InjectScroll(at, { 0, -1 });
    RunFrames(1);
    EXPECT_NE(content->Rect().anchoredPosition.y, before) << "one left to the widgets scrolls";

    // A right click on the button is no click of it; a left one is no right click.
    const Vec2 onButton = ui().ScreenCenterOf(button);
    events().InjectPointerDown(onButton, ePointerButton::Right);
    events().InjectPointerUp(onButton, ePointerButton::Right);
    RunFrames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(others, 1);
    // The left tap raises the button's count to 1 and must leave the count of right clicks as it
    // was.
    events().InjectTap(onButton);
    RunFrames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(others, 1);
}
