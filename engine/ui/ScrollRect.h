#pragma once
#include "engine/core/Component.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Scrollbar;

enum class eMovementType { Unrestricted, Elastic, Clamped };

// A scroll view: `content` (a child of `viewport`) moves under drags and the
// wheel, keeps sliding with inertia, and springs back (Elastic) or stops
// (Clamped) at its ends. Normalised positions: 0 left/bottom, 1 right/top;
// an elastic pull past an end gives values beyond 0..1. Put a RectMask2D on
// the viewport so content outside it is not drawn or hit.
class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler, public IScrollHandler {
public:
    Node* content = nullptr;
    Node* viewport = nullptr; // the own node when not set
    bool horizontal = false;
    bool vertical = true;
    eMovementType movementType = eMovementType::Elastic;
    float elasticity = 0.1f; // seconds to spring back
    bool inertia = true;
    float decelerationRate = 0.135f; // velocity left after one second
    float scrollSensitivity = 40;
    Scrollbar* horizontalScrollbar = nullptr;
    Scrollbar* verticalScrollbar = nullptr;

    UIEvent<Vec2> onValueChanged; // normalised position
    UIEvent<const PointerEventData&> onBeginDrag, onDrag, onEndDrag;

    Vec2 NormalizedPosition();
    void SetNormalizedPosition(Vec2 position);
    float HorizontalNormalizedPosition() { return NormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float x);
    float VerticalNormalizedPosition() { return NormalizedPosition().y; }
    // Nothing more to see below: the content's foot is in view, or it fits whole.
    bool AtVerticalEnd();
    void SetVerticalNormalizedPosition(float y);
    Vec2 Velocity() const { return mVelocity; }
    void StopMovement() { mVelocity = {}; }
    bool IsDragging() const { return mDragging; }
    // Content size beyond the viewport on each axis (0 when it fits).
    Vec2 ScrollableSize();

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    Node* View() const;
    // Content and view bounds in the view's own space.
    Rect ViewBounds() const;
    Rect ContentBounds() const;
    Vec2 Offset(Vec2 delta); // how far the content lies beyond the view after moving by delta
    void MoveContent(Vec2 delta);
    void UpdateScrollbars();
    Vec2 ScreenToViewDelta(Vec2 screenDelta) const;

    bool mDragging = false;
    Vec2 mVelocity;
    Vec2 mPrevPosition;
    Vec2 mContentStart, mDragTotal;
    Vec2 mLastNormalized { -1, -1 };
    bool mUpdatingScrollbars = false;
};

} // namespace engine
