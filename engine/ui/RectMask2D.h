#pragma once
#include "engine/core/Component.h"

namespace engine {

// Clips everything below its node to the node's rectangle, for drawing and
// for pointers (scroll views, masked panels). Works on unrotated rectangles.
class RectMask2D : public Component {
};

} // namespace engine
