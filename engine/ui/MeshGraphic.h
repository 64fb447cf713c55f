#pragma once
#include <memory>
#include <vector>

#include "engine/media/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Triangles supplied by code (character rigs): textured, coloured per vertex,
// in the node's own space, drawn in the UI's order. Call SetMesh whenever the
// pose changes; the colour of the graphic multiplies every vertex.
class MeshGraphic : public Graphic {
public:
    void SetTexture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }
    void SetMesh(std::vector<UIVertex> vertices, std::vector<int> indices);
    void ClearMesh();
    Texture* MainTexture() override { return mTexture.get(); }
    // Hits where the triangles are, not the whole rectangle.
    bool HitTest(Vec2 localPoint) override;

protected:
    void OnPopulateMesh(UIMesh& mesh) override;

private:
    std::shared_ptr<Texture> mTexture;
    UIMesh mSource;
};

} // namespace engine
