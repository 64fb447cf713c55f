/*
 * Maps a value in a range to a fraction along the widget and back. Code sets values through
 * SetValue, a press or drag through SetFromPointer, and both meet in Set, which clamps, rounds if
 * asked, redraws and notifies. The limits are plain fields, so changing them moves nothing by
 * itself.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/ui/UISystem.h"

namespace engine {

void Slider::Start() { UpdateVisuals(); }

float Slider::NormalizedValue() const
{
    if (maxValue == minValue)
        return 0;
    // A range may run backwards: from 10 down to 0, value 2.5 gives -7.5 / -10 = 0.75. The clamp
    // covers a value set before the limits were changed.
    return std::clamp((mValue - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) { SetValue(Lerp(minValue, maxValue, std::clamp(t, 0.0f, 1.0f))); }

void Slider::SetValue(float value) { Set(value, true); }
void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

void Slider::Set(float value, bool notify)
{
    // std::clamp needs its bounds in order, and minValue may be the larger.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    value = std::clamp(value, lo, hi);
    if (wholeNumbers)
        value = std::round(value);
    if (value == mValue)
        return;
    mValue = value;
    UpdateVisuals();
    if (notify)
        onValueChanged.Invoke(mValue);
}

void Slider::UpdateVisuals()
{
    float t = NormalizedValue();
    bool vertical = direction == eSliderDirection::BottomToTop || direction == eSliderDirection::TopToBottom;
    bool reverse = direction == eSliderDirection::RightToLeft || direction == eSliderDirection::TopToBottom;
    int axis = vertical ? 1 : 0;
    auto set = [](Vec2& v, int axis, float value) { (axis ? v.y : v.x) = value; };
    if (fillRect) {
        auto& rt = fillRect->Rect();
        Vec2 mn = rt.anchorMin, mx = rt.anchorMax;
        set(mn, axis, reverse ? 1 - t : 0);
        set(mx, axis, reverse ? 1 : t);
        rt.SetAnchors(mn, mx);
    }
    if (handleRect) {
        auto& rt = handleRect->Rect();
        Vec2 mn = rt.anchorMin, mx = rt.anchorMax;
        // Both anchors meet at one point: with t 0.25 reversed, the handle sits at 0.75 and the
        // fill spans 0.75 to 1.
        float at = reverse ? 1 - t : t;
        set(mn, axis, at);
        set(mx, axis, at);
        rt.SetAnchors(mn, mx);
    }
}

void Slider::SetFromPointer(Vec2 screen)
{
    Node* area = GetNode();
    auto& rt = area->Rect();
    Vec2 local = UISystem::Instance().ScreenToLocal(area, screen);
    bool vertical = direction == eSliderDirection::BottomToTop || direction == eSliderDirection::TopToBottom;
    bool reverse = direction == eSliderDirection::RightToLeft || direction == eSliderDirection::TopToBottom;
    float len = vertical ? rt.computedSize.y : rt.computedSize.x;
    if (len <= 0)
        return;
    float from = vertical ? -rt.pivot.y * len : -rt.pivot.x * len;
    // Local coordinates count from the pivot: length 200, pivot 0.5 and local 50 give (50 + 100) /
    // 200 = 0.75. Pointers beyond the ends are clamped by SetNormalizedValue.
    float t = ((vertical ? local.y : local.x) - from) / len;
    SetNormalizedValue(reverse ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e)
{
    Selectable::OnPointerDown(e);
    if (IsInteractable() && e.button == ePointerButton::Left)
        SetFromPointer(e.position);
}

void Slider::OnBeginDrag(PointerEventData&) { }

void Slider::OnDrag(PointerEventData& e)
{
    if (IsInteractable())
        SetFromPointer(e.position);
}

} // namespace engine
