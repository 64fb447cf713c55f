#pragma once
#include "engine/core/Math.h"

namespace engine {
class Node;
}

// The size of a node's rectangle worked out from its ancestors' anchors and
// sizes, down from the canvas (the UI's canvas size) or, outside a canvas, from
// the topmost node's own size. Valid before any layout pass has run, which a
// panel hidden in its creation frame needs.
class UIRectSize {
public:
    static engine::Vec2 Of(const engine::Node* node);
};
