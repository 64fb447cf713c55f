/*
 * Checks that UINotchBase moves a panel's edge elements inward by 80 units when the HasNotch
 * callback reports a notch, and leaves them where they are otherwise. MakePanel builds a pinned
 * element, a stretched element and a layout row for each side and hands them to the component. The
 * adaptation is expected after one frame, so a test sets HasNotch first, builds the panel, runs a
 * frame and then measures.
 */
#include <gtest/gtest.h>

#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "framework/UINotchBase.h"
#include "tests/framework/PanelTest.h"

using namespace engine;

namespace {

class UINotchBaseTest : public paneltest::PanelTest {
protected:
    void TearDown() override
    {
        // HasNotch is static and outlives the fixture, so an answer left here would carry over
        // into the next test.
        UINotchBase::HasNotch = nullptr;
        PanelTest::TearDown();
    }
    // Each call overwrites the fixture's node pointers, so a test that wants a second panel has to
    // destroy the first one before calling again.
    UINotchBase* MakePanel()
    {
        panel = Node::Create("Panel", canvasNode);
        panel->Rect().Stretch();
        // Pinned at one height on the left; stretched down the left edge.
        pinnedLeft = Node::Create("PinnedLeft", panel);
        pinnedLeft->Rect().anchorMin = pinnedLeft->Rect().anchorMax = { 0, 1 };
        pinnedLeft->Rect().anchoredPosition = { 60, -60 };
        stretchedLeft = Node::Create("StretchedLeft", panel);
        stretchedLeft->Rect().anchorMin = { 0, 0 };
        stretchedLeft->Rect().anchorMax = { 0, 1 };
        // With anchors at heights 0 and 1, a sizeDelta.y of 0 means the full height of the panel.
        // The width of 200 around x 100 spans 0 to 200.
        stretchedLeft->Rect().sizeDelta = { 200, 0 };
        stretchedLeft->Rect().anchoredPosition = { 100, 0 };
        pinnedRight = Node::Create("PinnedRight", panel);
        pinnedRight->Rect().anchorMin = pinnedRight->Rect().anchorMax = { 1, 1 };
        pinnedRight->Rect().anchoredPosition = { -60, -60 };
        stretchedRight = Node::Create("StretchedRight", panel);
        stretchedRight->Rect().anchorMin = { 1, 0 };
        stretchedRight->Rect().anchorMax = { 1, 1 };
        stretchedRight->Rect().sizeDelta = { 200, 0 };
        stretchedRight->Rect().anchoredPosition = { -100, 0 };
        leftRow = Node::Create("LeftRow", panel)->AddComponent<HorizontalLayoutGroup>();
        rightRow = Node::Create("RightRow", panel)->AddComponent<HorizontalLayoutGroup>();
        leftRow->padding.left = 10;
        rightRow->padding.right = 10;
        auto* notch = panel->AddComponent<UINotchBase>();
        // The null entry is a list slot with no node in it, which the component has to pass over.
        notch->NotchTranform = { pinnedLeft, stretchedLeft, nullptr };
        notch->NotchRightTranform = { pinnedRight, stretchedRight };
        notch->NotchLayout = { leftRow };
        notch->NotchRightLayout = { rightRow };
        return notch;
    }
    Node *panel = nullptr, *pinnedLeft = nullptr, *stretchedLeft = nullptr, *pinnedRight = nullptr, *stretchedRight = nullptr;
    HorizontalLayoutGroup *leftRow = nullptr, *rightRow = nullptr;
};

} // namespace

TEST_F(UINotchBaseTest, WithANotchEdgeElementsMoveInByTheInset)
{
    UINotchBase::HasNotch = [] { return true; };
    auto* notch = MakePanel();
    // Taken before the frame that adapts the panel, because the far edges are later compared with
    // where they started.
    Vec2 stretchedMax = stretchedLeft->Rect().OffsetMax();
    Vec2 stretchedRightMin = stretchedRight->Rect().OffsetMin();
    RunFrames(1);
    EXPECT_TRUE(notch->NotchAdapted());
    // The inset points away from each edge: 60 + 80 = 140 on the left, -60 - 80 = -140 on the
    // right. The height stays at -60.
    EXPECT_EQ(pinnedLeft->Rect().anchoredPosition, (Vec2 { 140, -60 }));
    EXPECT_EQ(pinnedRight->Rect().anchoredPosition, (Vec2 { -140, -60 }));
    // A stretched element keeps its far edge and gives up 80 units on the notch side.
    EXPECT_FLOAT_EQ(stretchedLeft->Rect().OffsetMin().x, 80);
    EXPECT_EQ(stretchedLeft->Rect().OffsetMax(), stretchedMax);
    EXPECT_FLOAT_EQ(stretchedRight->Rect().OffsetMax().x, -80);
    EXPECT_EQ(stretchedRight->Rect().OffsetMin(), stretchedRightMin);
    // The rows are moved through their padding, 10 + 80 = 90, and only on their own side.
    EXPECT_FLOAT_EQ(leftRow->padding.left, 90);
    EXPECT_FLOAT_EQ(rightRow->padding.right, 90);
    EXPECT_FLOAT_EQ(rightRow->padding.left, 0);

    // A second adaptation must not add the inset again, which would put the element at 220.
    notch->AdaptNotch(); // once per panel
    RunFrames(1);
    EXPECT_EQ(pinnedLeft->Rect().anchoredPosition.x, 140);
}

TEST_F(UINotchBaseTest, WithoutANotchOrAnAnswerNothingMoves)
{
    // The first pass has no callback at all, the second has one that answers no.
    for (bool answer : { false, true }) {
        if (answer)
            UINotchBase::HasNotch = [] { return false; };
        else
            UINotchBase::HasNotch = nullptr;
        MakePanel();
        RunFrames(1);
        EXPECT_EQ(pinnedLeft->Rect().anchoredPosition, (Vec2 { 60, -60 }));
        EXPECT_FLOAT_EQ(leftRow->padding.left, 10);
        Node::Destroy(panel);
        RunFrames(1);
    }
}
