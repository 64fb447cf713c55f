/*
 * Scrolls a content node inside a view by drag, wheel, scrollbars and code, with optional inertia
 * and elastic ends. Input handlers and setters move the content's anchored position directly;
 * LateUpdate then runs the spring or inertia, samples the drag speed and brings the scrollbars up
 * to date. ContentBounds and ViewBounds give both rectangles in the view's own space, and Offset,
 * the normalized position and the limits are all worked out from those two.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {
    // How far content follows a pull past its end: less and less the further it goes.
    float Rubber(float over, float viewSize)
    {
        if (viewSize <= 0)
            return 0;
        // The result nears viewSize but never reaches it: a pull of 100 in a view of 200 gives
        // about 43.
        return (1 - 1 / (std::abs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
    }

    // Critically damped spring towards `target`.
    float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt)
    {
        // The floor keeps omega finite when the smoothing time is zero.
        smoothTime = std::max(0.0001f, smoothTime);
        float omega = 2 / smoothTime;
        float x = omega * dt;
        float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
        float change = current - target;
        float temp = (velocity + omega * change) * dt;
        velocity = (velocity - omega * temp) * e;
        float out = target + (change + temp) * e;
        // True when the step passed the target from either side; it then stops there instead of
        // swinging back.
        if ((target - current > 0) == (out > target)) {
            out = target;
            velocity = 0;
        }
        return out;
    }
}

Node* ScrollRect::View() const { return viewport ? viewport : GetNode(); }

void ScrollRect::Start()
{
    if (horizontalScrollbar)
        horizontalScrollbar->onValueChanged.AddListener([this](float v) {
            // UpdateScrollbars writes to the bars itself; without this guard a change raised by
            // that write would move the content again.
            if (!mUpdatingScrollbars)
                SetHorizontalNormalizedPosition(v);
        });
    if (verticalScrollbar)
        verticalScrollbar->onValueChanged.AddListener([this](float v) {
            if (!mUpdatingScrollbars)
                SetVerticalNormalizedPosition(v);
        });
    // Gives the first speed sample in LateUpdate a real starting point instead of a jump from the
    // default position.
    if (content)
        mPrevPosition = content->Rect().anchoredPosition;
}

Rect ScrollRect::ViewBounds() const
{
    auto& rt = View()->Rect();
    // The origin is the pivot: a 200 × 100 view with a centred pivot gives x -100, y -50.
    return { -rt.pivot.x * rt.computedSize.x, -rt.pivot.y * rt.computedSize.y, rt.computedSize.x, rt.computedSize.y };
}

Rect ScrollRect::ContentBounds() const
{
    if (!content)
        return {};
    Node* view = View();
    auto& vr = view->Rect();
    auto& cr = content->Rect();
    Rect c;
    if (content->Parent() == view) {
        // From the content's own fields, so moves made this frame count at once.
        Vec2 size = cr.SizeIn(vr.computedSize) * cr.localScale;
        Vec2 pivot = cr.PivotInParent(vr.computedSize, vr.pivot);
        c = { pivot.x - cr.pivot.x * size.x, pivot.y - cr.pivot.y * size.y, size.x, size.y };
    } else {
        Rect local { -cr.pivot.x * cr.computedSize.x, -cr.pivot.y * cr.computedSize.y, cr.computedSize.x, cr.computedSize.y };
        // From content space to canvas space, then back into the view's space.
        c = (vr.localToCanvas.Inverse() * cr.localToCanvas).ApplyBounds(local);
    }
    // Content smaller than the view scrolls as if it filled it, growing about its pivot.
    Rect v = ViewBounds();
    // With a view 200 wide, content 120 wide gains 80: a pivot of 0 keeps the left edge, a pivot
    // of 0.5 moves it 40 to the left.
    if (c.width < v.width) {
        float extra = v.width - c.width;
        c.x -= extra * cr.pivot.x;
        c.width = v.width;
    }
    if (c.height < v.height) {
        float extra = v.height - c.height;
        c.y -= extra * cr.pivot.y;
        c.height = v.height;
    }
    return c;
}

Vec2 ScrollRect::ScrollableSize()
{
    Rect c = ContentBounds(), v = ViewBounds();
    return { std::max(0.0f, c.width - v.width), std::max(0.0f, c.height - v.height) };
}

// The correction that, added to `delta`, brings the content back to its limits. For a view
// spanning 0..200 and content spanning 0..500, a delta of 30 leaves a gap on the left and gives
// -30. ContentBounds is at least as large as the view, so at most one end per axis can show a gap.
Vec2 ScrollRect::Offset(Vec2 delta)
{
    Vec2 offset {};
    if (movementType == eMovementType::Unrestricted || !content)
        return offset;
    Rect c = ContentBounds(), v = ViewBounds();
    Vec2 mn = c.Min() + delta, mx = c.Max() + delta;
    if (horizontal) {
        if (mn.x > v.x)
            offset.x = v.x - mn.x;
        else if (mx.x < v.XMax())
            offset.x = v.XMax() - mx.x;
    }
    if (vertical) {
        if (mx.y < v.YMax())
            offset.y = v.YMax() - mx.y;
        else if (mn.y > v.y)
            offset.y = v.y - mn.y;
    }
    return offset;
}

void ScrollRect::MoveContent(Vec2 delta)
{
    if (!content || (delta.x == 0 && delta.y == 0))
        return;
    content->Rect().anchoredPosition += delta;
}

// 0 means the left or bottom edges meet, 1 the right or top ones. Content 500 high at y -300 in a
// 200 high view at y 0 gives 300 / 300 = 1, the top. Content pulled past an end gives values
// outside 0..1.
Vec2 ScrollRect::NormalizedPosition()
{
    Rect c = ContentBounds(), v = ViewBounds();
    auto axis = [](float cMin, float cSize, float vMin, float vSize) {
        // Nothing is hidden here, and the division below could be by zero.
        if (cSize <= vSize)
            return vMin > cMin ? 1.0f : 0.0f;
        return (vMin - cMin) / (cSize - vSize);
    };
    return { axis(c.x, c.width, v.x, v.width), axis(c.y, c.height, v.y, v.height) };
}

// Content that fits counts as being at the end. The small tolerances absorb rounding in the
// layout.
bool ScrollRect::AtVerticalEnd()
{
    Rect c = ContentBounds(), v = ViewBounds();
    return c.height <= v.height + 0.5f || NormalizedPosition().y <= 0.001f;
}

void ScrollRect::SetHorizontalNormalizedPosition(float x)
{
    Rect c = ContentBounds(), v = ViewBounds();
    float hidden = c.width - v.width;
    if (hidden <= 0)
        return;
    // The inverse of NormalizedPosition. x is not clamped, so a value outside 0..1 places the
    // content past its end.
    MoveContent({ (v.x - x * hidden) - c.x, 0 });
    // Otherwise leftover inertia would carry the content away from the position just set.
    mVelocity.x = 0;
}

void ScrollRect::SetVerticalNormalizedPosition(float y)
{
    Rect c = ContentBounds(), v = ViewBounds();
    float hidden = c.height - v.height;
    if (hidden <= 0)
        return;
    MoveContent({ 0, (v.y - y * hidden) - c.y });
    mVelocity.y = 0;
}

void ScrollRect::SetNormalizedPosition(Vec2 p)
{
    SetHorizontalNormalizedPosition(p.x);
    SetVerticalNormalizedPosition(p.y);
}

Vec2 ScrollRect::ScreenToViewDelta(Vec2 screenDelta) const
{
    // Anchored positions are measured in the parent's space, so the movement is converted there.
    Node* parent = content && content->Parent() ? content->Parent() : View();
    Vec2 a = UISystem::Instance().ScreenToLocal(parent, { 0, 0 });
    Vec2 b = UISystem::Instance().ScreenToLocal(parent, screenDelta);
    // Subtracting two converted points cancels the translation and leaves only the movement.
    return b - a;
}

void ScrollRect::OnBeginDrag(PointerEventData& e)
{
    if (!IsActiveAndEnabled() || !content)
        return;
    mDragging = true;
    mVelocity = {};
    mContentStart = content->Rect().anchoredPosition;
    mDragTotal = {};
    onBeginDrag.Invoke(e);
}

// The target is rebuilt from the drag's start plus the whole unreduced movement. Limits and rubber
// therefore don't accumulate from event to event, and a pointer that went past an end has to come
// back the same way before the content leaves it.
void ScrollRect::OnDrag(PointerEventData& e)
{
    if (!mDragging || !content)
        return;
    Vec2 delta = ScreenToViewDelta(e.delta);
    if (!horizontal)
        delta.x = 0;
    if (!vertical)
        delta.y = 0;
    mDragTotal += delta;
    Vec2 current = content->Rect().anchoredPosition;
    Vec2 position = mContentStart + mDragTotal;
    Vec2 offset = Offset(position - current);
    // This puts the content exactly at its end; the elastic case then lets part of the excess back
    // in.
    position += offset;
    if (movementType == eMovementType::Elastic) {
        // Past an end the content follows the finger less and less.
        Rect v = ViewBounds();
        // The offset points back inside, so subtracting its rubber value pushes outwards: 100 too
        // far in a 200 view ends up about 43 past the end.
        if (offset.x != 0)
            position.x -= Rubber(offset.x, v.width);
        if (offset.y != 0)
            position.y -= Rubber(offset.y, v.height);
    }
    delta = position - current;
    MoveContent(delta);
    onDrag.Invoke(e);
}

void ScrollRect::OnEndDrag(PointerEventData& e)
{
    if (!mDragging)
        return;
    // The velocity is kept, so LateUpdate can let the content glide on.
    mDragging = false;
    onEndDrag.Invoke(e);
}

void ScrollRect::OnScroll(PointerEventData& e)
{
    if (!content)
        return;
    Vec2 delta { 0, 0 };
    if (vertical)
        delta.y = -e.scrollDelta.y * scrollSensitivity;
    // When only horizontal scrolling is on, the ordinary wheel moves the content sideways.
    if (horizontal)
        delta.x = (vertical ? 0 : -e.scrollDelta.y * scrollSensitivity) - e.scrollDelta.x * scrollSensitivity;
    // The wheel stops at the ends even in elastic mode, with no pull beyond them.
    if (movementType != eMovementType::Unrestricted)
        delta += Offset(delta);
    MoveContent(delta);
    UpdateScrollbars();
}

void ScrollRect::UpdateScrollbars()
{
    mUpdatingScrollbars = true;
    Rect c = ContentBounds(), v = ViewBounds();
    Vec2 n = NormalizedPosition();
    if (horizontalScrollbar) {
        // The handle shows the visible share: a view of 200 over content of 500 gives 0.4.
        horizontalScrollbar->SetSize(c.width > 0 ? v.width / c.width : 1);
        horizontalScrollbar->SetValueWithoutNotify(n.x);
    }
    if (verticalScrollbar) {
        verticalScrollbar->SetSize(c.height > 0 ? v.height / c.height : 1);
        verticalScrollbar->SetValueWithoutNotify(n.y);
    }
    mUpdatingScrollbars = false;
    if (n != mLastNormalized) {
        // Stored before the listeners run, so a listener that leads back here without moving
        // anything does not fire the event again.
        mLastNormalized = n;
        onValueChanged.Invoke(n);
    }
}

void ScrollRect::LateUpdate()
{
    if (!content)
        return;
    // A view made this frame has no size until the layout runs; take it now so
    // the bars are right from the first frame.
    if (View()->Rect().layoutPass == 0)
        UISystem::Instance().UpdateLayout();
    float dt = float(Time::unscaledDeltaTime);
    Vec2 offset = Offset({});
    // Spring and inertia wait while a drag holds the content.
    if (!mDragging && dt > 0 && (offset.x != 0 || offset.y != 0 || mVelocity.x != 0 || mVelocity.y != 0)) {
        Vec2 pos = content->Rect().anchoredPosition;
        Vec2 target = pos;
        for (int axis = 0; axis < 2; ++axis) {
            float& v = axis ? mVelocity.y : mVelocity.x;
            float& p = axis ? target.y : target.x;
            float off = axis ? offset.y : offset.x;
            // Past an end the spring takes over this axis from inertia and aims at the nearest
            // limit.
            if (movementType == eMovementType::Elastic && off != 0) {
                p = SmoothDamp(p, p + off, v, elasticity, dt);
                if (std::abs(v) < 1)
                    v = 0;
            } else if (inertia) {
                // The rate is the share of speed left after one second, and raising it to dt makes
                // the slowdown independent of frame rate: a rate of 0.1 over half a second leaves
                // about 0.32.
                v *= std::pow(decelerationRate, dt);
                if (std::abs(v) < 1)
                    v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        Vec2 delta = target - pos;
        if (movementType == eMovementType::Clamped) {
            // Cuts the step at the limit and stops the axis that hit it, so no speed builds up
            // against the end.
            Vec2 clamp = Offset(delta);
            delta += clamp;
            if (clamp.x != 0)
                mVelocity.x = 0;
            if (clamp.y != 0)
                mVelocity.y = 0;
        }
        MoveContent(delta);
    }
    if (mDragging && inertia && dt > 0) {
        Vec2 now = content->Rect().anchoredPosition;
        Vec2 v = (now - mPrevPosition) / dt;
        // Blends in about a sixth of the new speed per frame at 60 frames a second. This evens out
        // jerky input, and holding still before release lets the speed fade.
        mVelocity = Lerp(mVelocity, v, std::min(1.0f, dt * 10));
    }
    // Taken after this frame's moves, so the next sample covers only what happens from here on.
    mPrevPosition = content->Rect().anchoredPosition;
    UpdateScrollbars();
}

} // namespace engine
