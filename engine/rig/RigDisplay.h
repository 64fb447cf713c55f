#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/rig/RigAnimationState.h"
#include "engine/rig/RigData.h"
#include "engine/rig/RigSkeleton.h"

namespace engine {

class MeshGraphic;

// The on-screen instance of a rig: put it on a node in the UI tree and it
// plays its animation state each frame (scaled game time) and draws the posed
// rig through one mesh graphic per picture, in slot order. The node's scale
// scales the rig; SetColor tints it.
class RigDisplay : public Component {
public:
    // A new node under `parent` showing an instance of `data`; the display
    // instance made from a rig template.
    static Node* Instantiate(std::shared_ptr<const RigData> data, Node* parent = nullptr);

    // Starts over with another rig (or none).
    void Initialize(std::shared_ptr<const RigData> data);
    bool IsValid() const { return mSkeleton != nullptr; }

    const RigData* Data() const { return mSkeleton ? &mSkeleton->Data() : nullptr; }
    RigSkeleton* Skeleton() { return mSkeleton.get(); }
    RigAnimationState* AnimationState() { return mState.get(); }

    // The tint over the whole rig, alpha included.
    Color GetColor() const { return mSkeleton ? mSkeleton->tint : Color::White(); }
    void SetColor(Color color);
    Status SetSkin(std::string_view name);

    // Poses and re-meshes now instead of at the next frame (also used by Update).
    void Refresh(float seconds);
    const RigMesh& Mesh() const { return mMesh; }

    void Update() override;

    // How far (screen pixels) an animation step must move some corner of the
    // rig before its parts are drawn anew; smaller moves gather.
    static constexpr float kVisibleMove = 0.5f;

private:
    // Whether the pose just built differs from the parts on screen by more
    // than kVisibleMove, or in anything but the corners' places.
    bool MovedVisibly() const;

    std::unique_ptr<RigSkeleton> mSkeleton;
    std::unique_ptr<RigAnimationState> mState;
    RigMesh mMesh;
    RigMesh mShown;        // the pose the parts show
    bool mUnshown = false; // mMesh moved on from mShown
    std::vector<Node*> mParts;
    bool mDirty = true;
    // Time gathered towards the next step at the ambient animation rate.
    float mGathered = 0;
};

} // namespace engine
