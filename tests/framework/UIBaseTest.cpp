/*
 * Pins down how UIBase shows and hides a panel: where the node goes, how the fade runs, when the
 * panel counts as displayed, and how panels with their own effect share one stack. Test panels
 * append their effect calls to a common list, so the order across several panels can be compared
 * as one sequence. Panels start in the hidden place below the screen, and most checks depend on
 * the fade lasting 0.3 s.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/CanvasGroup.h"
#include "framework/UIBase.h"
#include "framework/UILoading.h"
#include "tests/framework/PanelTest.h"

using namespace engine;

namespace {

// Shared by the panels of a test and cleared in SetUp, since a global would otherwise carry
// entries into the next test.
std::vector<std::string> gEffects;

class EffectPanel : public UIBase {
public:
    explicit EffectPanel(std::string name, bool fades = true)
        : mName(std::move(name)), mFades(fades)
    {
        // Opts the panel into the effect stack; without it Display and Hide would not lead to the
        // play and stop calls recorded below.
        HasOwnIndepentEffect = true;
    }
    bool OpenFadeTranlate() const override { return mFades; }
    void OnModelEffectPlay() override { gEffects.push_back(mName + ".play"); }
    void OnModelEffectStop() override { gEffects.push_back(mName + ".stop"); }
    std::string mName;
    bool mFades;
};

class PlainPanel : public UIBase {
public:
    // The unnamed string is ignored; it is there so that both panel types can be built with the
    // same arguments.
    PlainPanel(std::string, bool fades)
        : mFades(fades)
    {
    }
    bool OpenFadeTranlate() const override { return mFades; }
    bool mFades;
};

class UIBaseTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        gEffects.clear();
    }
    template <class T, class... Args>
    T* Panel(Args&&... args)
    {
        auto* node = Node::Create("Panel", canvasNode);
        node->Rect().sizeDelta = { 800, 600 };
        // This is the hidden place: the height of 600 plus 6000 gives y = -6600. The x of 120 is
        // off centre on purpose, so a test can tell whether Display or Hide touched it.
        node->Rect().anchoredPosition = { 120, -(600 + UIBase::HIDE_DISTANCE) };
        return node->AddComponent<T>(std::forward<Args>(args)...);
    }
};

} // namespace

TEST_F(UIBaseTest, CreatedTransparentAndShownAtTheOriginWithAFadeIn)
{
    auto* panel = Panel<PlainPanel>("p", true);
    ASSERT_NE(panel->FadeGroup(), nullptr);
    EXPECT_EQ(panel->FadeGroup()->Alpha(), 0);
    EXPECT_FALSE(panel->ISDisplay());
    panel->Display();
    EXPECT_TRUE(panel->ISDisplay());
    EXPECT_EQ(panel->GetNode()->Rect().anchoredPosition, (Vec2 { 0, 0 }));
    // Half of the 0.3 s fade, so alpha should be about 0.5.
    RunFor(0.15);
    EXPECT_NEAR(panel->FadeGroup()->Alpha(), 0.5f, 0.02f);
    RunFor(0.15);
    EXPECT_FLOAT_EQ(panel->FadeGroup()->Alpha(), 1);
}

TEST_F(UIBaseTest, FadingOutPanelCountsAsDisplayedUntilTheFadeEnds)
{
    auto* panel = Panel<PlainPanel>("p", true);
    panel->Display();
    RunFor(0.3);
    panel->Hide();
    // At 0.2 s of 0.3 s the panel must still be in place; moving it away already would cut the
    // visible fade short.
    RunFor(0.2);
    EXPECT_TRUE(panel->ISDisplay()) << "still fading out";
    EXPECT_EQ(panel->GetNode()->Rect().anchoredPosition, (Vec2 { 0, 0 }));
    RunFor(0.1);
    EXPECT_FALSE(panel->ISDisplay());
    // x kept, moved its height plus 6000 below.
    EXPECT_EQ(panel->GetNode()->Rect().anchoredPosition, (Vec2 { 0, -6600 }));
    EXPECT_FLOAT_EQ(panel->FadeGroup()->Alpha(), 0);
}

TEST_F(UIBaseTest, PanelWithoutFadesHidesInTheSameFrame)
{
    auto* panel = Panel<PlainPanel>("p", false);
    // A panel that does not fade gets no CanvasGroup at all, so callers must expect a null
    // FadeGroup.
    EXPECT_EQ(panel->FadeGroup(), nullptr);
    EXPECT_EQ(panel->GetNode()->GetComponent<CanvasGroup>(), nullptr);
    panel->Display();
    panel->Hide();
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_EQ(panel->GetNode()->Rect().anchoredPosition.y, -6600);
}

TEST_F(UIBaseTest, DisplayOnShownAndHideOnHiddenChangeNothing)
{
    auto* panel = Panel<EffectPanel>("a");
    panel->Hide(); // hidden already: no pop, no error
    EXPECT_FALSE(log.Contains("还没有UIBASE入栈过"));
    EXPECT_EQ(panel->GetNode()->Rect().anchoredPosition, (Vec2 { 120, -6600 }));
    panel->Display();
    RunFor(0.1);
    float alpha = panel->FadeGroup()->Alpha();
    // An arbitrary spot: if the second Display did its work again, the panel would jump back to
    // the origin.
    panel->GetNode()->Rect().anchoredPosition = { 5, 5 };
    panel->Display();
    EXPECT_EQ(panel->GetNode()->Rect().anchoredPosition, (Vec2 { 5, 5 }));
    EXPECT_FLOAT_EQ(panel->FadeGroup()->Alpha(), alpha) << "the fade was not restarted";
    EXPECT_EQ(gEffects, (std::vector<std::string> { "a.play" })) << "pushed once";
}

TEST_F(UIBaseTest, EffectStackStopsTheCoveredEffectAndResumesItInBothOrders)
{
    // Fading is off so that Hide finishes within the call and the sequences need no time steps.
    auto* a = Panel<EffectPanel>("a", false);
    auto* b = Panel<EffectPanel>("b", false);
    a->Display();
    b->Display();
    EXPECT_EQ(gEffects, (std::vector<std::string> { "a.play", "a.stop", "b.play" }));
    b->Hide();
    EXPECT_EQ(gEffects, (std::vector<std::string> { "a.play", "a.stop", "b.play", "b.stop", "a.play" }));
    a->Hide();
    EXPECT_EQ(gEffects.back(), "a.stop");
    EXPECT_TRUE(UIBase::IndepentEffectStack->empty());

    // Hiding the covered panel first leaves the stack as it is.
    gEffects.clear();
    a->Display();
    b->Display();
    // a is not on top of the stack, so nothing is popped and b's effect goes on playing.
    a->Hide();
    EXPECT_EQ(gEffects, (std::vector<std::string> { "a.play", "a.stop", "b.play" }));
    EXPECT_EQ(UIBase::IndepentEffectStack->size(), 2u);
    b->Hide();
    EXPECT_EQ(gEffects.back(), "a.play") << "the stale entry below comes back on top";
}

TEST_F(UIBaseTest, PoppingAnEmptyStackLogsAndChangesNothing)
{
    auto* a = Panel<EffectPanel>("a", false);
    // Setting the flag by hand gets Hide past its check for a hidden panel and on to the pop, with
    // nothing on the stack.
    a->mIsDisplay = true; // shown without a push
    a->Hide();
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "还没有UIBASE入栈过，是否哪里出错"));
    EXPECT_TRUE(gEffects.empty());
}

TEST_F(UIBaseTest, PanelsWithoutAnEffectStayOutOfTheStack)
{
    auto* plain = Panel<PlainPanel>("p", false);
    plain->Display();
    plain->Hide();
    EXPECT_TRUE(UIBase::IndepentEffectStack->empty());
    EXPECT_FALSE(log.Contains("还没有UIBASE入栈过"));
}

TEST_F(UIBaseTest, DestroyedPanelLeavesTheStack)
{
    auto* a = Panel<EffectPanel>("a", false);
    auto* b = Panel<EffectPanel>("b", false);
    a->Display();
    b->Display();
    Node::Destroy(b->GetNode());
    RunFrames(1);
    // Asserted rather than expected, because calling back() on an empty container is undefined.
    ASSERT_EQ(UIBase::IndepentEffectStack->size(), 1u);
    EXPECT_EQ(UIBase::IndepentEffectStack->back(), a);
}

TEST_F(UIBaseTest, HideNowForgetsTheLoadingIndicatorAndStopsTheFade)
{
    auto* panel = Panel<PlainPanel>("p", true);
    panel->Display();
    panel->ShowLoading();
    ASSERT_NE(panel->mUILoading, nullptr);
    // Fetched beforehand, because HideNow clears mUILoading and the node could not be reached
    // through the panel afterwards.
    Node* indicator = panel->mUILoading->GetNode();
    RunFor(0.1);
    panel->HideNow();
    EXPECT_EQ(panel->mUILoading, nullptr);
    EXPECT_TRUE(indicator->IsPendingDestroy());
    float alpha = panel->FadeGroup()->Alpha();
    // Long enough for a whole fade, so an unchanged alpha proves that the tween was stopped and
    // not merely late.
    RunFor(0.3);
    EXPECT_FLOAT_EQ(panel->FadeGroup()->Alpha(), alpha);
    EXPECT_FALSE(panel->ISDisplay());
}

TEST_F(UIBaseTest, DelayOneFrameRunsInTheNextFrameOnly)
{
    auto* panel = Panel<PlainPanel>("p", false);
    int runs = 0;
    uint64_t frame = 0;
    panel->DelayOneFrame([&] {
        ++runs;
        frame = Time::frameCount;
    });
    uint64_t now = Time::frameCount;
    EXPECT_EQ(runs, 0);
    RunFrames(3);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(frame, now + 1);
}

TEST_F(UIBaseTest, DisplayDuringTheFadeOutWinsAndASecondHideIsIgnored)
{
    auto* panel = Panel<EffectPanel>("a", true);
    panel->Display();
    RunFor(0.3);
    panel->Hide();
    // The effect is popped when Hide is called, not when the fade ends. A second pop here would
    // find the stack empty and log the error.
    panel->Hide();
    EXPECT_FALSE(log.Contains("还没有UIBASE入栈过")) << "popped once";
    RunFor(0.1);
    panel->Display();
    // Outlasts both the 0.2 s left of the old fade-out and the new 0.3 s fade-in. If the old fade
    // were still alive, its end would move the panel off screen.
    RunFor(0.5);
    EXPECT_TRUE(panel->ISDisplay());
    EXPECT_FLOAT_EQ(panel->FadeGroup()->Alpha(), 1);
    EXPECT_EQ(panel->GetNode()->Rect().anchoredPosition, (Vec2 { 0, 0 }));
    EXPECT_EQ(gEffects, (std::vector<std::string> { "a.play", "a.stop", "a.play" }));
}
