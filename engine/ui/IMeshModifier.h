#pragma once
#include "engine/ui/UIMesh.h"

namespace engine {

// Implemented by a component that changes the mesh of the graphic on the
// same node after the graphic built it (text reveal, gradients). The graphic
// calls every enabled modifier in component order; a modifier that changes
// its own settings calls Graphic::SetVerticesDirty() so the mesh is rebuilt.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(UIMesh& mesh) = 0;
};

} // namespace engine
