/*
 * Checks a scroll view together with its scrollbar: the start position, both directions of the
 * link between them, clamping and inertia. SetUp builds the view, the content and the bar and runs
 * one frame, so that the tests start from a settled layout. The normalized position is 1 at the
 * top and 0 at the bottom, and changes reach the other side when a frame runs.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

// A 400-tall view over 1400 units of content, with a vertical bar.
class ScrollRectTest : public uitest::UITest {
public:
    void SetUp() override
    {
        UITest::SetUp();
        view = Box("View", {}, { 600, 400 });
        view->AddComponent<Image>();
        view->AddComponent<RectMask2D>();
        scroll = view->AddComponent<ScrollRect>();
        Node* content = Node::Create("Content", view);
        // Anchored to the view's top edge with its pivot at the top, the content has
        // anchoredPosition.y equal to the distance scrolled, from 0 to 1400 − 400 = 1000. Its
        // width follows the view.
        content->Rect().anchorMin = { 0, 1 };
        content->Rect().anchorMax = { 1, 1 };
        content->Rect().pivot = { 0.5f, 1 };
        content->Rect().sizeDelta = { 0, 1400 };
        scroll->content = content;
        Node* barNode = Box("Bar", { 320, 0 }, { 20, 400 });
        barNode->AddComponent<Image>();
        bar = barNode->AddComponent<Scrollbar>();
        bar->direction = eScrollbarDirection::BottomToTop;
        Node* handle = Node::Create("Handle", barNode);
        // With no size of its own, the handle is as large as its anchors make it.
        handle->Rect().sizeDelta = {};
        handle->AddComponent<Image>();
        bar->handleRect = handle;
        scroll->verticalScrollbar = bar;
        RunFrames(1);
    }
    Node* view = nullptr;
    ScrollRect* scroll = nullptr;
    Scrollbar* bar = nullptr;
};

TEST_F(ScrollRectTest, StartsAtTheTopAndTheBarFollows)
{
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1, 1e-4);
    EXPECT_NEAR(bar->Value(), 1, 1e-4);
    EXPECT_NEAR(bar->Size(), 400.0f / 1400, 1e-4);
    scroll->SetVerticalNormalizedPosition(0);
    RunFrames(1);
    EXPECT_NEAR(scroll->content->Rect().anchoredPosition.y, 1000, 0.01f);
    EXPECT_NEAR(bar->Value(), 0, 1e-4);
}

TEST_F(ScrollRectTest, MovingTheBarScrollsTheContent)
{
    bar->SetValue(0.5f);
    RunFrames(1);
    EXPECT_NEAR(scroll->content->Rect().anchoredPosition.y, 500, 0.01f);
}

TEST_F(ScrollRectTest, ClampedContentNeverLeavesItsRange)
{
    scroll->movementType = eMovementType::Clamped;
    Vec2 mid = ui().ScreenCenterOf(view);
    // Screen y grows downwards, so this pulls the content down when it is already at its top.
    events().InjectDrag(mid, mid + Vec2 { 0, 300 });
    RunFrames(1);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1, 1e-4);
    events().InjectScroll(mid, { 0, -100 }); // wheel down a long way
    RunFrames(1);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-4);
}

TEST_F(ScrollRectTest, InertiaKeepsItMovingAfterAFlickThenItStops)
{
    // Starting in the middle leaves 500 units on both sides, so the flick does not run into an
    // end.
    scroll->SetVerticalNormalizedPosition(0.5f);
    RunFrames(1);
    Vec2 mid = ui().ScreenCenterOf(view);
    // A fast flick upwards over four frames.
    events().InjectPointerDown(mid);
    RunFrames(1);
    for (int i = 1; i <= 4; ++i) {
        // One move per frame gives the scroll view a speed to measure, 30 pixels a frame.
        events().InjectPointerMove(mid - Vec2 { 0, 30.0f * i });
        RunFrames(1);
    }
    // The release is at the place of the last move, so it adds no movement of its own.
    events().InjectPointerUp(mid - Vec2 { 0, 120 });
    RunFrames(1);
    float released = scroll->content->Rect().anchoredPosition.y;
    RunFrames(10);
    EXPECT_GT(scroll->content->Rect().anchoredPosition.y, released + 5);
    RunFor(5);
    // The comparison is exact: the velocity must end at zero, not just become very small.
    EXPECT_EQ(scroll->Velocity(), Vec2());
}
