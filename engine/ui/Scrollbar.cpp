/*
 * Turns a scrollbar's value and size into the handle's anchors along the bar, and turns a drag
 * back into a value. The setters and the drag end in Set, which clamps, ignores an unchanged
 * value, redraws and then notifies if asked. A drag relies on the offset stored by the press
 * before it.
 */
#include "engine/ui/Scrollbar.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/ui/UISystem.h"

namespace engine {

void Scrollbar::Start() { UpdateVisuals(); }

void Scrollbar::SetValue(float value) { Set(value, true); }
void Scrollbar::SetValueWithoutNotify(float value) { Set(value, false); }

void Scrollbar::Set(float value, bool notify)
{
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == mValue)
        return;
    mValue = value;
    UpdateVisuals();
    if (notify)
        onValueChanged.Invoke(mValue);
}

void Scrollbar::SetSize(float size)
{
    size = std::clamp(size, 0.0f, 1.0f);
    if (size == mSize)
        return;
    mSize = size;
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals()
{
    if (!handleRect)
        return;
    float v = Reversed() ? 1 - mValue : mValue;
    // The handle travels only over what its length leaves free: value 0.5 with size 0.2 gives
    // anchors 0.4 to 0.6.
    float start = v * (1 - mSize);
    auto& rt = handleRect->Rect();
    Vec2 mn = rt.anchorMin, mx = rt.anchorMax;
    if (Vertical()) {
        mn.y = start;
        mx.y = start + mSize;
    } else {
        mn.x = start;
        mx.x = start + mSize;
    }
    rt.SetAnchors(mn, mx);
}

void Scrollbar::OnPointerDown(PointerEventData& e)
{
    Selectable::OnPointerDown(e);
    // Remember where on the handle the press began, so a drag does not make it jump.
    mDragOffset = {};
    if (handleRect && handleRect->Rect().layoutPass)
        mDragOffset = e.position - UISystem::Instance().ScreenCenterOf(handleRect);
}

void Scrollbar::OnBeginDrag(PointerEventData&) { }

void Scrollbar::OnDrag(PointerEventData& e)
{
    if (!IsInteractable())
        return;
    Node* bar = GetNode();
    auto& rt = bar->Rect();
    Vec2 local = UISystem::Instance().ScreenToLocal(bar, e.position - mDragOffset);
    float len = Vertical() ? rt.computedSize.y : rt.computedSize.x;
    float travel = len * (1 - mSize);
    // A handle that fills the bar, or a bar without length, leaves no travel to divide by.
    if (travel <= 0)
        return;
    float from = Vertical() ? -rt.pivot.y * len : -rt.pivot.x * len;
    // Inverse of UpdateVisuals, taken at the handle's centre: length 200, size 0.2, pivot 0.5 and
    // local 0 give (0 + 100 - 20) / 160 = 0.5.
    float t = ((Vertical() ? local.y : local.x) - from - len * mSize / 2) / travel;
    SetValue(Reversed() ? 1 - t : t);
}

} // namespace engine
