#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

// A layout tool for panel templates: places an icon at its native size at
// `TopLeft` from its parent's top-left corner while keeping its own anchors,
// then removes itself. Run while a template is built, never per frame.
class TopLeftIconHelper : public engine::Component {
public:
    engine::Vec2 OriginAnchorMin {};
    engine::Vec2 OriginAnchorMax {};
    engine::Vec2 mTargetPos {};
    // Offset from the parent's top-left corner (x right, y down).
    engine::Vec2 TopLeft {};

    // Places the icon for a parent of `parentSize` (the 1920x1080 reference
    // screen when the parent has not been laid out yet) and removes the tool.
    void UpdateIconPos(engine::Vec2 parentSize = {});
};
