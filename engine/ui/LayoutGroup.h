#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Alignment.h"

namespace engine {

class Node;

// Space kept free inside a layout group's rectangle.
struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Base of the layout groups: places the active children of its node (those
// without LayoutElement::ignoreLayout) inside its rectangle, minus padding.
// Placement runs in the UI's layout pass, so children end up anchored to the
// group's top-left corner with their positions and sizes set.
class LayoutGroup : public Component {
public:
    Padding padding;
    eAlignment childAlignment = eAlignment::UpperLeft;

    // Called by the layout pass with the group's size in canvas units.
    virtual void SetLayout(Vec2 size) = 0;
    // The size the group wants to fit its children.
    virtual Vec2 PreferredSize() = 0;
    virtual Vec2 MinSize() { return PreferredSize(); }

    // Children that take part, in order.
    std::vector<Node*> LayoutChildren() const;

protected:
    // Puts a child's top-left corner at (x, y) from the group's top-left
    // (y downwards) with the given size.
    static void PlaceChild(Node* child, float x, float y, Vec2 size, Vec2 groupSize);
};

// How big a node wants to be: what its LayoutElement says, else its layout
// group or label, else its current size.
struct LayoutSizes {
    Vec2 min, preferred, flexible;
};
LayoutSizes GetLayoutSizes(Node* node);

} // namespace engine
