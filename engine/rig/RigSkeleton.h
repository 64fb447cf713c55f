#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Result.h"
#include "engine/rig/RigData.h"

namespace engine {

// A 2×3 affine transform: (x, y) -> (a·x + b·y + tx, c·x + d·y + ty).
struct RigAffine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return { a * p.x + b * p.y + tx, c * p.x + d * p.y + ty }; }
    RigAffine operator*(const RigAffine& o) const;
    static RigAffine FromParts(float x, float y, float rotation, float scaleX, float scaleY);
};

// Triangles of one rig, batched by picture, in rig space (y up).
struct RigMesh {
    struct Vertex {
        Vec2 position;
        Vec2 uv; // origin top-left
        Color color;
    };
    struct Batch {
        std::shared_ptr<Texture> texture;
        int image = -1;
        std::vector<Vertex> vertices;
        std::vector<int> indices;
    };
    std::vector<Batch> batches;
    void Clear() { batches.clear(); }
    size_t QuadCount() const;
};

// One posed instance of a rig: bone and slot state, the active skin and a
// tint. Animations write its pose (RigAnimationState::Apply); drawing reads
// the world transforms computed by UpdateWorldTransform.
class RigSkeleton {
public:
    explicit RigSkeleton(std::shared_ptr<const RigData> data);

    const RigData& Data() const { return *mData; }
    const std::shared_ptr<const RigData>& DataPtr() const { return mData; }

    RigPose& Pose() { return mPose; }
    const RigPose& Pose() const { return mPose; }
    void SetToSetupPose();

    // Fails, changing nothing, when the rig has no skin of that name. An
    // empty name leaves only the default skin.
    Status SetSkin(std::string_view name);
    const std::string& SkinName() const;
    int Skin() const { return mSkin; }

    // Multiplies every slot colour, alpha included.
    Color tint = Color::White();

    void UpdateWorldTransform();
    const RigAffine& BoneWorld(int bone) const { return mWorld[bone]; }

    // What slot `slot` draws now, or nullptr.
    const RigAttachment* SlotAttachment(int slot) const;
    // Name of the attachment slot `slot` shows now ("" for none).
    const std::string& SlotAttachmentName(int slot) const;

    // Quads of every visible slot, back to front, after UpdateWorldTransform.
    void BuildMesh(RigMesh& out) const;

private:
    std::shared_ptr<const RigData> mData;
    RigPose mPose;
    std::vector<RigAffine> mWorld;
    int mSkin = -1;
};

} // namespace engine
