/*
 * Taps a whole-number slider at 72% of its width, then sets a value past its maximum, and checks
 * the value, the fill and the listener calls.
 */
#include <gtest/gtest.h>

#include "engine/ui/Slider.h"
#include "engine/ui/Image.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

class SliderTest : public uitest::UITest { };

TEST_F(SliderTest, TakesThePointersPlaceAlongIt)
{
    Node* n = Box("Slider", {}, { 400, 40 });
    n->AddComponent<Image>();
    auto* s = n->AddComponent<Slider>();
    s->minValue = 0;
    s->maxValue = 10;
    s->wholeNumbers = true;
    Node* fill = Node::Create("Fill", n);
    fill->Rect().sizeDelta = {};
    s->fillRect = fill;
    std::vector<float> values;
    s->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    RunFrames(1);
    Rect r = ui().ScreenRectOf(n);
    events().InjectTap({ r.x + r.width * 0.72f, r.Center().y });
    RunFrames(1);
    EXPECT_EQ(s->Value(), 7);
    // The fill follows the rounded value 7 of 10, not the pointer's 0.72.
    EXPECT_NEAR(fill->Rect().anchorMax.x, 0.7f, 1e-5);
    s->SetValue(25);
    EXPECT_EQ(s->Value(), 10);
    // The listener gets the clamped 10, not the 25 that was asked for.
    EXPECT_EQ(values, (std::vector<float> { 7, 10 }));
}
