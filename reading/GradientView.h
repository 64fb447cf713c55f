#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/IMeshModifier.h"

// Colours the graphic on the same node with a vertical gradient, from
// `bottomColor` at its lowest vertex to `topColor` at its highest. The vertex
// colours are replaced, so the graphic's own colour does not show through.
// After changing the colours, mark the graphic's vertices dirty. Alpha is
// replaced too, so on a typing label it would undo the reveal's fade.
class GradientView : public engine::Component, public engine::IMeshModifier {
public:
    engine::Color32 topColor { 0, 0, 0, 255 };
    engine::Color32 bottomColor { 255, 255, 255, 255 };
    // Kept for panels that set it; the gradient runs evenly over the height.
    float center = 0.5f;

    void ModifyMesh(engine::UIMesh& mesh) override;
};
