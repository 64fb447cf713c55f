/*
 * Fits the reference resolution into the screen with one uniform scale.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/ui/UISystem.h"

namespace engine {

void Canvas::Awake() { UISystem::Instance().EnsureInstalled(); }

float Canvas::ScaleFor(Vec2 screenSize) const
{
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0)
        return 1;
    // 1920×1080 on a 2560×1080 screen gives min(1.33, 1) = 1, and SizeFor then returns 2560×1080.
    return std::min(screenSize.x / referenceResolution.x, screenSize.y / referenceResolution.y);
}

Vec2 Canvas::SizeFor(Vec2 screenSize) const
{
    float s = ScaleFor(screenSize);
    return { screenSize.x / s, screenSize.y / s };
}

} // namespace engine
