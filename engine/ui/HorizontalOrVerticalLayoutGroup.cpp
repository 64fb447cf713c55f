/*
 * Lays children out along one main axis, chosen by mVertical, with a single code path for rows and
 * columns. Axis picks x or y of a vector, so passing mVertical gives the main component and
 * !mVertical the cross one. Total measures the group for PreferredSize and MinSize, while
 * SetLayout measures the children again, shares out spare room and places them. In both, a child
 * keeps its current size on an axis the group does not control.
 */
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace engine {

namespace {
    // With equal anchors sizeDelta is the size itself; with stretched anchors it is only a
    // difference from the parent's, so the computed size is read instead.
    Vec2 CurrentSize(Node* n)
    {
        auto& rt = n->Rect();
        return rt.anchorMin == rt.anchorMax ? rt.sizeDelta : rt.computedSize;
    }
    float& Axis(Vec2& v, bool y) { return y ? v.y : v.x; }
}

Vec2 HorizontalOrVerticalLayoutGroup::Total(bool preferred)
{
    bool controlMain = mVertical ? childControlHeight : childControlWidth;
    bool controlCross = mVertical ? childControlWidth : childControlHeight;
    float main = 0, cross = 0;
    auto children = LayoutChildren();
    for (Node* c : children) {
        auto sizes = GetLayoutSizes(c);
        Vec2 want = preferred ? sizes.preferred : sizes.min;
        Vec2 cur = CurrentSize(c);
        main += controlMain ? Axis(want, mVertical) : Axis(cur, mVertical);
        cross = std::max(cross, controlCross ? Axis(want, !mVertical) : Axis(cur, !mVertical));
    }
    // The guard matters because size() is unsigned: 0 - 1 would wrap to a huge gap total.
    if (children.size() > 1)
        main += spacing * float(children.size() - 1);
    Vec2 out;
    Axis(out, mVertical) = main + (mVertical ? padding.top + padding.bottom : padding.left + padding.right);
    Axis(out, !mVertical) = cross + (mVertical ? padding.left + padding.right : padding.top + padding.bottom);
    return out;
}

void HorizontalOrVerticalLayoutGroup::AddLayoutInputs(LayoutWords& out) const
{
    LayoutGroup::AddLayoutInputs(out);
    out.AddValue(spacing);
    out.Add(uint32_t(childControlWidth) | uint32_t(childControlHeight) << 1 | uint32_t(childForceExpandWidth) << 2
        | uint32_t(childForceExpandHeight) << 3 | uint32_t(reverseArrangement) << 4 | uint32_t(mVertical) << 5);
}

Vec2 HorizontalOrVerticalLayoutGroup::PreferredSize() { return Total(true); }
Vec2 HorizontalOrVerticalLayoutGroup::MinSize() { return Total(false); }

void HorizontalOrVerticalLayoutGroup::SetLayout(Vec2 size)
{
    auto children = LayoutChildren();
    if (reverseArrangement)
        std::reverse(children.begin(), children.end());
    size_t n = children.size();
    if (n == 0)
        return;
    bool controlMain = mVertical ? childControlHeight : childControlWidth;
    bool controlCross = mVertical ? childControlWidth : childControlHeight;
    bool expandMain = mVertical ? childForceExpandHeight : childForceExpandWidth;
    bool expandCross = mVertical ? childForceExpandWidth : childForceExpandHeight;
    Vec2 inner { size.x - padding.left - padding.right, size.y - padding.top - padding.bottom };
    float innerMain = Axis(inner, mVertical), innerCross = Axis(inner, !mVertical);

    std::vector<float> mains(n), crosses(n), flex(n);
    float total = 0, totalFlex = 0;
    for (size_t i = 0; i < n; ++i) {
        Node* c = children[i];
        Vec2 cur = CurrentSize(c);
        // The cross size first: a wrapped label's height depends on its width.
        auto sizes = GetLayoutSizes(c);
        float flexCross = Axis(sizes.flexible, !mVertical);
        crosses[i] = controlCross ? ((expandCross || flexCross > 0) ? innerCross : Axis(sizes.preferred, !mVertical)) : Axis(cur, !mVertical);
        if (mVertical && controlCross) {
            // The width is stored on the child before it is measured a second time, as the first
            // answer was for its old width.
            c->Rect().computedSize.x = crosses[i];
            sizes = GetLayoutSizes(c);
        }
        mains[i] = controlMain ? Axis(sizes.preferred, mVertical) : Axis(cur, mVertical);
        flex[i] = Axis(sizes.flexible, mVertical);
        // At least one share each, so children with no flexible size also grow; a child with
        // flexible 3 still gets three times as much as one with 1.
        if (expandMain)
            flex[i] = std::max(flex[i], 1.0f);
        total += mains[i];
        totalFlex += flex[i];
    }
    total += spacing * float(n - 1);
    float leftover = innerMain - total;
    std::vector<float> slots = mains;
    // Inner length 300 with two children of 50, spacing 10 and one share each leaves 190, so each
    // slot grows by 95 to 145. Without control of the main axis the slot grows but the child stays
    // 50 long.
    if (leftover > 0 && totalFlex > 0) {
        for (size_t i = 0; i < n; ++i) {
            float extra = leftover * flex[i] / totalFlex;
            slots[i] += extra;
            if (controlMain)
                mains[i] += extra;
        }
        leftover = 0;
    }
    float mainFrac = mVertical ? VerticalFraction(childAlignment) : HorizontalFraction(childAlignment);
    float crossFrac = mVertical ? HorizontalFraction(childAlignment) : VerticalFraction(childAlignment);
    // A negative leftover counts as 0, so children that do not fit start at the padding and run
    // past the far end whatever the alignment.
    float pos = (mVertical ? padding.top : padding.left) + std::max(0.0f, leftover) * mainFrac;
    for (size_t i = 0; i < n; ++i) {
        // Non-zero only when the slot grew and the child did not: slot 145, child 50 and fraction
        // 0.5 start the child 47.5 into its slot.
        float inSlot = (slots[i] - mains[i]) * mainFrac;
        float crossPos = (mVertical ? padding.left : padding.top) + (innerCross - crosses[i]) * crossFrac;
        Vec2 childSize;
        Axis(childSize, mVertical) = mains[i];
        Axis(childSize, !mVertical) = crosses[i];
        if (mVertical)
            PlaceChild(children[i], crossPos, pos + inSlot, childSize, size);
        else
            PlaceChild(children[i], pos + inSlot, crossPos, childSize, size);
        pos += slots[i] + spacing;
    }
}

} // namespace engine
