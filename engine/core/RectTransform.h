#pragma once
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

// Placement of a node inside its parent's rectangle: anchors (fractions of the
// parent), pivot (fraction of itself), the pivot's offset from the anchors,
// size beyond the anchors' span, scale and rotation about the pivot.
struct RectTransform {
    Vec2 anchorMin { 0.5f, 0.5f };
    Vec2 anchorMax { 0.5f, 0.5f };
    Vec2 pivot { 0.5f, 0.5f };
    Vec2 anchoredPosition {};
    Vec2 sizeDelta { 100, 100 };
    Vec2 localScale { 1, 1 };
    float localRotation = 0; // degrees, counter-clockwise

    // Size of this rectangle for a parent of size `parentSize`.
    Vec2 SizeIn(Vec2 parentSize) const
    {
        return { (anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y };
    }

    // Position of this pivot in the parent's local space (origin at the
    // parent's pivot), before the parent's scale and rotation.
    Vec2 PivotInParent(Vec2 parentSize, Vec2 parentPivot) const
    {
        Vec2 parentMin { -parentPivot.x * parentSize.x, -parentPivot.y * parentSize.y };
        // The anchor reference point is the pivot's fraction of the anchors' span.
        float ax = parentMin.x + Lerp(anchorMin.x, anchorMax.x, pivot.x) * parentSize.x;
        float ay = parentMin.y + Lerp(anchorMin.y, anchorMax.y, pivot.y) * parentSize.y;
        return { ax + anchoredPosition.x, ay + anchoredPosition.y };
    }

    // Own rectangle in own local space (origin at the pivot).
    Rect LocalRect(Vec2 parentSize) const
    {
        Vec2 size = SizeIn(parentSize);
        return { -pivot.x * size.x, -pivot.y * size.y, size.x, size.y };
    }

    // Offsets of the lower-left and upper-right corners from their anchors.
    Vec2 OffsetMin() const { return { anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y }; }
    Vec2 OffsetMax() const { return { anchoredPosition.x + sizeDelta.x * (1 - pivot.x), anchoredPosition.y + sizeDelta.y * (1 - pivot.y) }; }
    void SetOffsets(Vec2 offMin, Vec2 offMax)
    {
        sizeDelta = { offMax.x - offMin.x, offMax.y - offMin.y };
        anchoredPosition = { offMin.x + sizeDelta.x * pivot.x, offMin.y + sizeDelta.y * pivot.y };
    }
    // Both anchors in one call.
    void SetAnchors(Vec2 min, Vec2 max)
    {
        anchorMin = min;
        anchorMax = max;
    }

    // Local placement relative to the parent's pivot: translate, rotate, scale.
    Affine2 LocalMatrix(Vec2 parentSize, Vec2 parentPivot) const
    {
        Affine2 m = Affine2::Translate(PivotInParent(parentSize, parentPivot));
        if (localRotation != 0)
            m = m * Affine2::Rotate(localRotation);
        if (localScale.x != 1 || localScale.y != 1)
            m = m * Affine2::Scale(localScale);
        return m;
    }

    // Filled by the UI layout pass (once per drawn frame and on a forced
    // layout): the node's size and its own space (origin at the pivot) to
    // canvas space. Read them after a layout; they are not inputs.
    Vec2 computedSize {};
    Affine2 localToCanvas {};
    uint64_t layoutPass = 0;

    // Anchors at the parent's corners with zero offsets: fills the parent.
    void Stretch()
    {
        anchorMin = { 0, 0 };
        anchorMax = { 1, 1 };
        sizeDelta = { 0, 0 };
        anchoredPosition = { 0, 0 };
    }
};

} // namespace engine
