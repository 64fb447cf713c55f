/*
 * Checks the blocks that slide in from a screen edge and back out. A block takes its hidden place
 * from where its node was put and its shown place from the edge type, then tweens between the two
 * when it is enabled, disabled or timed out. The timed calls share one pending hide, so a later
 * call replaces the earlier timer.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "framework/UIBlockShowerWithBtn.h"
#include "tests/framework/PanelTest.h"

using namespace engine;

namespace {

class UIBlockShowerTest : public paneltest::PanelTest {
protected:
    template <class T = UIBlockShower>
    T* Block(BlockType type, Vec2 placed, bool initial)
    {
        Node* n = Node::Create("Block", canvasNode);
        n->Rect().sizeDelta = { 300, 100 };
        n->Rect().anchoredPosition = placed;
        auto* b = n->AddComponent<T>();
        // These fields are set before the first frame runs, since the block works out its
        // positions and initial state from them.
        b->AnchoredType = type;
        b->enableBlock = initial;
        b->TweenTimer = 0.5f;
        return b;
    }
    Vec2 Pos(UIBlockShower* b) const { return b->GetNode()->Rect().anchoredPosition; }
};

} // namespace

TEST_F(UIBlockShowerTest, PositionsComeFromThePlacementForEachEdge)
{
    struct Case {
        BlockType type;
        Vec2 placed, show, hide;
    };
    // The placement is the hidden position, and the shown one mirrors it across the edge's axis: x
    // changes sign for Left and Right, y for Bottom. An unknown type gives zero for both.
    for (auto [type, placed, show, hide] : std::initializer_list<Case> {
             { BlockType::Left, { -200, 40 }, { 200, 40 }, { -200, 40 } },
             { BlockType::Right, { 200, 40 }, { -200, 40 }, { 200, 40 } },
             { BlockType::Bottom, { 30, -144 }, { 30, 144 }, { 30, -144 } },
             { static_cast<BlockType>(7), { 30, -144 }, { 0, 0 }, { 0, 0 } },
         }) {
        auto* b = Block(type, placed, false);
        RunFrames(1);
        EXPECT_EQ(b->ShowPos, show) << static_cast<int>(type);
        EXPECT_EQ(b->HidePos, hide) << static_cast<int>(type);
        Node::Destroy(b->GetNode());
    }
}

TEST_F(UIBlockShowerTest, InitialStateSlidesIntoPlaceAndEnableBlockSlides)
{
    auto* b = Block(BlockType::Left, { -200, 0 }, true);
    RunFrames(1);
    EXPECT_TRUE(b->EnableBlock());
    RunFor(0.5);
    EXPECT_EQ(Pos(b), (Vec2 { 200, 0 }));
    b->SetEnableBlock(false);
    RunFor(0.25);
    // Halfway through the 0.5 s slide from 200 to -200, so x is near 0.
    EXPECT_NEAR(Pos(b).x, 0, 1);
    RunFor(0.25);
    EXPECT_EQ(Pos(b), (Vec2 { -200, 0 }));
}

TEST_F(UIBlockShowerTest, DisplayInTimeCalledAgainKeepsItShownUntilTwoSecondsAfterTheSecondCall)
{
    auto* b = Block(BlockType::Bottom, { 0, -144 }, false);
    RunFrames(1);
    b->DisPlayInTime(2);
    RunFor(1);
    b->GetNode()->Rect().anchoredPosition = { 0, -144 }; // as the toast re-places itself
    b->DisPlayInTime(2);
    // This is 2.9 s after the first call, whose own hide was due at 2 s; still being shown means
    // that timer was replaced.
    RunFor(1.9);
    EXPECT_TRUE(b->EnableBlock());
    EXPECT_EQ(Pos(b), (Vec2 { 0, 144 }));
    RunFor(0.2);
    EXPECT_FALSE(b->EnableBlock());
    RunFor(0.5);
    EXPECT_EQ(Pos(b), (Vec2 { 0, -144 }));
}

TEST_F(UIBlockShowerTest, UpdateDelayHideReplacesThePendingHideAndDoHideSlidesOut)
{
    auto* b = Block(BlockType::Bottom, { 0, -144 }, false);
    b->DisPlayInTime(1);
    b->UpdateDelayHide(3);
    // Past the first delay of 1 s but short of the new 3 s.
    RunFor(2);
    EXPECT_TRUE(b->EnableBlock());
    b->DoHide();
    EXPECT_FALSE(b->EnableBlock());
    RunFor(0.5);
    EXPECT_EQ(Pos(b), (Vec2 { 0, -144 }));
    EXPECT_TRUE(b->HasPendingHide()) << "DoHide leaves the timer; it only hides again";
}

TEST_F(UIBlockShowerTest, ClickOnTheHandleTogglesTheBlock)
{
    auto* b = Block<UIBlockShowerWithBtn>(BlockType::Right, { 150, 0 }, false);
    Node* handle = Node::Create("Handle", canvasNode);
    handle->Rect().sizeDelta = { 80, 80 };
    handle->Rect().anchoredPosition = { 0, -400 };
    handle->AddComponent<Image>();
    // Assigned before the first frame, so the block has its handle when it starts.
    b->BlockBtn = handle->AddComponent<Button>();
    RunFrames(1);
    Tap(handle);
    EXPECT_TRUE(b->EnableBlock());
    RunFor(0.5);
    EXPECT_EQ(Pos(b), (Vec2 { -150, 0 }));
    Tap(handle);
    EXPECT_FALSE(b->EnableBlock());
}
