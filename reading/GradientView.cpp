/*
 * Recolours a mesh in two passes: the first finds its lowest and highest vertex, the second blends
 * the two colours by each vertex's relative height between them.
 */
#include "reading/GradientView.h"

#include <algorithm>

using namespace engine;

void GradientView::ModifyMesh(UIMesh& mesh)
{
    if (!IsActiveAndEnabled() || mesh.Empty())
        return;
    float minY = mesh.vertices[0].position.y;
    float maxY = minY;
    for (const UIVertex& v : mesh.vertices) {
        minY = std::min(minY, v.position.y);
        maxY = std::max(maxY, v.position.y);
    }
    const float height = maxY - minY;
    // Blends in float, so a channel that falls towards the top cannot wrap, and drops the
    // fraction: bottom 255, top 0, t 0.5 gives 127.
    auto mix = [](uint8_t bottom, uint8_t top, float t) {
        return uint8_t(float(bottom) + t * (float(top) - float(bottom)));
    };
    for (UIVertex& v : mesh.vertices) {
        // A mesh without height (a single line of zero-size quads) takes the bottom colour.
        const float t = height > 0 ? std::clamp((v.position.y - minY) / height, 0.0f, 1.0f) : 0.0f;
        v.color = { mix(bottomColor.r, topColor.r, t), mix(bottomColor.g, topColor.g, t),
            mix(bottomColor.b, topColor.b, t), mix(bottomColor.a, topColor.a, t) };
    }
}
