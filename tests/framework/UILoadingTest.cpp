/*
 * Exercises the loading indicator that a LogicBase shows and hides below its own node. The tests
 * build a stretched Owner on the fixture's canvas, call ShowLoading and HideLoading on it, and
 * then check mUILoading and count the live UILoading components below the owner. Frames are run in
 * between, because the indicator turns with time and a destroyed node is checked as gone after a
 * frame.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "framework/MonoBase.h"
#include "framework/UILoading.h"
#include "tests/framework/PanelTest.h"

using namespace engine;

namespace {

class Owner : public LogicBase { };

class UILoadingTest : public paneltest::PanelTest {
protected:
    Owner* MakeOwner()
    {
        Node* n = Node::Create("Owner", canvasNode);
        n->Rect().Stretch();
        return n->AddComponent<Owner>();
    }
    static int Indicators(Node* n)
    {
        // Nodes marked for destruction are left out, so the count holds even before a frame has
        // run.
        std::vector<UILoading*> found;
        n->GetComponentsInChildren(found);
        int live = 0;
        for (auto* l : found)
            live += !l->GetNode()->IsPendingDestroy();
        return live;
    }
};

} // namespace

TEST_F(UILoadingTest, ShowLoadingTwiceMakesOneIndicatorThatSpins)
{
    auto* owner = MakeOwner();
    owner->ShowLoading();
    UILoading* first = owner->mUILoading;
    owner->ShowLoading();
    EXPECT_EQ(owner->mUILoading, first);
    EXPECT_EQ(Indicators(owner->GetNode()), 1);
    ASSERT_NE(first->mIVCircle, nullptr);
#ifdef DS_UI_ASSETS
    EXPECT_NE(first->mIVCircle->GetSprite(), nullptr) << "the generated loading mark";
#endif
    // 270 degrees in 0.45 s is an average of 600 degrees a second.
    RunFor(0.45);
    EXPECT_NEAR(first->mIVCircle->GetNode()->Rect().localRotation, -270, 0.5);
}

TEST_F(UILoadingTest, HideLoadingDestroysTheIndicatorAndTwiceIsHarmless)
{
    auto* owner = MakeOwner();
    owner->ShowLoading();
    owner->HideLoading();
    owner->HideLoading();
    EXPECT_EQ(owner->mUILoading, nullptr);
    RunFrames(1);
    EXPECT_EQ(Indicators(owner->GetNode()), 0);
    EXPECT_EQ(owner->GetNode()->ChildCount(), 0u);
    owner->ShowLoading();
    EXPECT_EQ(Indicators(owner->GetNode()), 1) << "the next one is new";
}

TEST_F(UILoadingTest, AnIndicatorDestroyedWithItsNodeIsForgottenSafely)
{
    auto* owner = MakeOwner();
    owner->ShowLoading();
    // Goes past HideLoading, so the owner has to cope with losing an indicator it did not remove
    // itself.
    Node::Destroy(owner->mUILoading->GetNode());
    RunFrames(1);
    owner->HideLoading(); // must not touch the freed indicator
    owner->ShowLoading();
    EXPECT_EQ(Indicators(owner->GetNode()), 1);
}
