#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UIMesh.h"

namespace engine {

class Texture;

// Base of everything the UI draws (Image, RawImage, Label, MeshGraphic).
// It owns a mesh in the node's own space, rebuilt only when marked dirty;
// mesh modifiers on the node run after each rebuild. `raycastTarget` decides
// whether pointers hit it; a fully transparent graphic still catches
// pointers (an invisible tap area) unless raycastTarget is off.
class Graphic : public Component {
public:
    Graphic();
    ~Graphic() override;

    Color GetColor() const { return mColor; }
    void SetColor(Color color);
    // Alpha of the colour only, for fades.
    void SetAlpha(float alpha) { SetColor(mColor.WithAlpha(alpha)); }
    // Multiplied over the colour by selectables' transitions, so a button's
    // tint never overwrites the colour its panel chose.
    Color GetTint() const { return mTint; }
    void SetTint(Color tint);

    bool raycastTarget = true;

    // The mesh must be rebuilt (content changed); modifiers run again.
    void SetVerticesDirty();
    // The mesh after the graphic and its modifiers built it, in own space.
    const UIMesh& GetMesh();
    // Bounds of the mesh (and the node's rectangle) in own space.
    Rect LocalBounds();
    // The node's rectangle in own space, from the last layout.
    Rect LocalRect() const;
    // The texture the mesh samples; none draws plain colour.
    virtual Texture* MainTexture() { return nullptr; }
    // Changes when the pixels of the texture this graphic shows change.
    virtual uint64_t TextureVersion();
    // Whether a point in own space hits this graphic (the rectangle by default).
    virtual bool HitTest(Vec2 localPoint) { return LocalRect().Contains(localPoint); }

    // Changes whenever anything that affects the drawn pixels of this graphic
    // alone changes (mesh, colour, texture contents).
    uint64_t VisualVersion();
    uint64_t Id() const { return mId; }

protected:
    // Fills `mesh` (cleared) in own space with the graphic's colour applied.
    virtual void OnPopulateMesh(UIMesh& mesh) = 0;
    // Called before building: a graphic may find its mesh stale by itself
    // (new layout size, new atlas).
    virtual bool NeedsRebuild() { return false; }
    // The vertex colour for plain content.
    Color32 VertexColor() const { return Color32::From(mColor); }
    void OnDestroy() override;

private:
    void Rebuild();

    Color mColor = Color::White();
    Color mTint = Color::White();
    UIMesh mMesh;
    Rect mMeshBounds;
    Vec2 mBuiltSize { -1, -1 };
    bool mDirty = true;
    uint64_t mVersion = 1;
    uint64_t mId;
};

} // namespace engine
