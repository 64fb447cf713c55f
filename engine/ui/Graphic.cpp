/*
 * Keeps a graphic's mesh current on demand: a setter only marks it dirty or raises mVersion, and
 * GetMesh does the rebuild when the mesh is next asked for. LocalBounds and VisualVersion go
 * through GetMesh first, so their answers already reflect a changed layout size or a subclass's
 * NeedsRebuild. On teardown the graphic tells UISystem to forget it, and OnDestroy does the same
 * for its node in EventSystem.
 */
#include "engine/ui/Graphic.h"

#include "engine/media/Texture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/IMeshModifier.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {
    uint64_t NextGraphicId()
    {
        static uint64_t next = 1;
        return next++;
    }
}

Graphic::Graphic()
    : mId(NextGraphicId())
{
}

Graphic::~Graphic() { UISystem::Instance().ForgetGraphic(this); }

void Graphic::OnDestroy()
{
    UISystem::Instance().ForgetGraphic(this);
    if (GetNode())
        EventSystem::Instance().Forget(GetNode());
}

void Graphic::SetColor(Color color)
{
    if (color == mColor)
        return;
    mColor = color;
    SetVerticesDirty();
}

// VertexColor carries the colour but not the tint, so a new tint moves the version without a
// rebuild.
void Graphic::SetTint(Color tint)
{
    if (tint == mTint)
        return;
    mTint = tint;
    ++mVersion;
}

void Graphic::SetVerticesDirty()
{
    mDirty = true;
    ++mVersion;
}

Rect Graphic::LocalRect() const
{
    if (!GetNode())
        return {};
    auto& rt = GetNode()->Rect();
    return { -rt.pivot.x * rt.computedSize.x, -rt.pivot.y * rt.computedSize.y, rt.computedSize.x, rt.computedSize.y };
}

void Graphic::Rebuild()
{
    mMesh.Clear();
    OnPopulateMesh(mMesh);
    if (GetNode())
        for (auto& c : GetNode()->Components())
            if (auto* m = dynamic_cast<IMeshModifier*>(c.get()); m && c->enabled && !c->IsDestroyed())
                m->ModifyMesh(mMesh);
    // Measured after the modifiers, since they may move vertices outside what the graphic built.
    mMeshBounds = mMesh.Bounds();
    mDirty = false;
}

const UIMesh& Graphic::GetMesh()
{
    Vec2 size = GetNode() ? GetNode()->Rect().computedSize : Vec2 {};
    if (size != mBuiltSize) {
        mBuiltSize = size;
        mDirty = true;
        ++mVersion;
    }
    if (NeedsRebuild()) {
        mDirty = true;
        ++mVersion;
    }
    if (mDirty)
        Rebuild();
    return mMesh;
}

Rect Graphic::LocalBounds()
{
    GetMesh();
    return LocalRect().Union(mMeshBounds);
}

uint64_t Graphic::TextureVersion()
{
    Texture* t = MainTexture();
    return t ? t->Version() : 0;
}

uint64_t Graphic::VisualVersion()
{
    GetMesh();
    return mVersion;
}

} // namespace engine
