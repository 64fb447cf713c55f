#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// The root of a UI tree: put one on a node under the scene root and build
// widgets below it. The canvas is laid out at the reference resolution
// (1920×1080) scaled to fit the window, and the side with room to spare grows
// (a wider window gives a wider canvas), so anchored edges follow the window
// edges and nothing is cut off. Canvases draw in `sortingOrder`, lowest first.
class Canvas : public Component {
public:
    Vec2 referenceResolution { 1920, 1080 };
    int sortingOrder = 0;

    // Canvas units to screen pixels for a screen of `screenSize` pixels.
    float ScaleFor(Vec2 screenSize) const;
    // The canvas size in canvas units for that screen.
    Vec2 SizeFor(Vec2 screenSize) const;

protected:
    // A scene built after an engine reset gets the UI's frame work back by itself.
    void Awake() override;
};

} // namespace engine
