/*
 * Chooses which children a layout group arranges, pins them to its top-left corner and works out
 * how big a node wants to be. GetLayoutSizes asks the node's enabled group first, then its label,
 * then an image with a sprite, and falls back to the node's own rectangle. Values from an enabled
 * LayoutElement then replace single numbers.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/UISystem.h"

namespace engine {

std::vector<Node*> LayoutGroup::LayoutChildren() const
{
    std::vector<Node*> out;
    for (auto& c : GetNode()->Children()) {
        if (!c->ActiveSelf())
            continue;
        auto* le = UISystem::Instance().PartsOf(c.get()).element;
        if (le && le->enabled && le->ignoreLayout)
            continue;
        out.push_back(c.get());
    }
    return out;
}

void LayoutGroup::AddLayoutInputs(LayoutWords& out) const
{
    // Records are compared word by word, so writing and checking must add the fields in the same
    // order.
    out.AddValue(padding);
    out.Add(uint32_t(childAlignment));
}

void LayoutGroup::PlaceChild(Node* child, float x, float y, Vec2 size, Vec2 groupSize)
{
    auto& rt = child->Rect();
    rt.anchorMin = rt.anchorMax = { 0, 1 };
    rt.sizeDelta = size;
    // The pivot is what gets positioned, with y upwards from the top-left anchor: a 100 × 40 child
    // with a centred pivot placed at x 10, y 20 gets (60, -40).
    rt.anchoredPosition = { x + rt.pivot.x * size.x, -(y + (1 - rt.pivot.y) * size.y) };
}

LayoutSizes GetLayoutSizes(Node* node)
{
    LayoutSizes s;
    auto& rt = node->Rect();
    Vec2 current = rt.computedSize;
    bool known = false;
    // The node's parts, found once per change of the scene's shape (the
    // layout asks for them of every child of every group each frame).
    const NodeUIParts& parts = UISystem::Instance().PartsOf(node);
    if (auto* group = parts.layout; group && group->enabled) {
        s.preferred = group->PreferredSize();
        s.min = group->MinSize();
        known = true;
    } else if (auto* label = parts.label; label && label->enabled) {
        s.preferred = { label->PreferredWidth(), label->PreferredHeight() };
        // Only the height is held as a minimum; the width may be squeezed to 0.
        s.min = { 0, s.preferred.y };
        known = true;
    } else if (auto* image = parts.image; image && image->enabled && image->GetSprite()) {
        s.preferred = image->PreferredSize();
        known = true;
    }
    // With its anchors together a node's sizeDelta is its size; with them apart it is only a
    // difference from the anchored area, so the computed size is used.
    if (!known) {
        // A plain node wants the size it has been given.
        Vec2 own = rt.anchorMin == rt.anchorMax ? rt.sizeDelta : current;
        s.preferred = own;
        s.min = {};
    }
    if (auto* le = parts.element; le && le->enabled) {
        if (le->minWidth >= 0)
            s.min.x = le->minWidth;
        if (le->minHeight >= 0)
            s.min.y = le->minHeight;
        if (le->preferredWidth >= 0)
            s.preferred.x = le->preferredWidth;
        if (le->preferredHeight >= 0)
            s.preferred.y = le->preferredHeight;
        if (le->flexibleWidth >= 0)
            s.flexible.x = le->flexibleWidth;
        if (le->flexibleHeight >= 0)
            s.flexible.y = le->flexibleHeight;
    }
    // Runs after the overrides so they count too: a minimum of 120 with a preferred 80 gives 120.
    s.preferred.x = std::max(s.preferred.x, s.min.x);
    s.preferred.y = std::max(s.preferred.y, s.min.y);
    return s;
}

} // namespace engine
