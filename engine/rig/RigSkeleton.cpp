/*
 * Turns a rig's pose into drawable geometry. Bone transforms are chained from parent to child into
 * mWorld, then BuildMesh sets a tinted quad on the bone of each slot that shows something.
 * UpdateWorldTransform must run between a change to the bone poses and BuildMesh, because mWorld
 * keeps its old values until then, while slot colours and attachments are read straight from the
 * pose.
 */
#include "engine/rig/RigSkeleton.h"

#include <cmath>
#include <numbers>

namespace engine {

// The right-hand transform applies first: (A * B).Apply(p) equals A.Apply(B.Apply(p)), so a parent
// stands on the left of its child.
RigAffine RigAffine::operator*(const RigAffine& o) const
{
    return { a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d, a * o.tx + b * o.ty + tx, c * o.tx + d * o.ty + ty };
}

// Scales, then rotates, then moves; rotation is in degrees. With rotation 90, scaleX 2 and no
// offset, (1, 0) lands on (0, 2).
RigAffine RigAffine::FromParts(float x, float y, float rotation, float scaleX, float scaleY)
{
    float r = rotation * std::numbers::pi_v<float> / 180.0f;
    float cs = std::cos(r), sn = std::sin(r);
    return { cs * scaleX, -sn * scaleY, sn * scaleX, cs * scaleY, x, y };
}

size_t RigMesh::QuadCount() const
{
    size_t n = 0;
    for (const auto& b : batches)
        n += b.vertices.size() / 4;
    return n;
}

RigSkeleton::RigSkeleton(std::shared_ptr<const RigData> data)
    : mData(std::move(data))
{
    // The pose has to be filled and mWorld sized before UpdateWorldTransform indexes both by bone.
    SetToSetupPose();
    mWorld.resize(mData->Bones().size());
    UpdateWorldTransform();
}

void RigSkeleton::SetToSetupPose() { mPose = mData->SetupPose(); }

Status RigSkeleton::SetSkin(std::string_view name)
{
    if (name.empty()) {
        mSkin = -1;
        return {};
    }
    int skin = mData->FindSkin(name);
    if (skin < 0)
        return Status::Fail("rig \"" + mData->Name() + "\" has no skin \"" + std::string(name) + "\"");
    mSkin = skin;
    return {};
}

const std::string& RigSkeleton::SkinName() const
{
    static const std::string none;
    return mSkin >= 0 ? mData->Skins()[mSkin].name : none;
}

void RigSkeleton::UpdateWorldTransform()
{
    const auto& bones = mData->Bones();
    // One pass is enough only while a parent's index is lower than its child's; otherwise the
    // child would pick up the parent's matrix from the previous update.
    for (size_t i = 0; i < bones.size(); ++i) {
        const RigBonePose& p = mPose.bones[i];
        RigAffine local = RigAffine::FromParts(p.x, p.y, p.rotation, p.scaleX, p.scaleY);
        mWorld[i] = bones[i].parent >= 0 ? mWorld[bones[i].parent] * local : local;
    }
}

const RigAttachment* RigSkeleton::SlotAttachment(int slot) const
{
    return mData->ResolveAttachment(mSkin, slot, mPose.slots[slot].attachment);
}

const std::string& RigSkeleton::SlotAttachmentName(int slot) const { return mData->AttachmentName(mPose.slots[slot].attachment); }

void RigSkeleton::BuildMesh(RigMesh& out) const
{
    out.Clear();
    const auto& slots = mData->Slots();
    for (size_t s = 0; s < slots.size(); ++s) {
        const RigAttachment* att = SlotAttachment(static_cast<int>(s));
        if (!att)
            continue;
        const Color& sc = mPose.slots[s].color;
        Color c { sc.r * tint.r, sc.g * tint.g, sc.b * tint.b, sc.a * tint.a };
        if (c.a <= 0)
            continue;
        // Only neighbouring slots share a batch, which keeps the back-to-front order: images A, A,
        // B, A give three batches.
        if (out.batches.empty() || out.batches.back().image != att->image) {
            auto& b = out.batches.emplace_back();
            b.image = att->image;
            b.texture = mData->Images()[att->image].texture;
        }
        auto& batch = out.batches.back();
        RigAffine m = mWorld[slots[s].bone] * RigAffine::FromParts(att->x, att->y, att->rotation, att->scaleX, att->scaleY);
        float hw = att->width / 2, hh = att->height / 2;
        const Rect& uv = att->uv;
        // Indices count from the start of their own batch, so its second quad has base 4 and uses
        // 4, 5, 6, 4, 6, 7.
        int base = static_cast<int>(batch.vertices.size());
        // Corners counter-clockwise from the bottom left; uv has its origin at the top.
        batch.vertices.push_back({ m.Apply({ -hw, -hh }), { uv.x, uv.y + uv.height }, c });
        batch.vertices.push_back({ m.Apply({ hw, -hh }), { uv.x + uv.width, uv.y + uv.height }, c });
        batch.vertices.push_back({ m.Apply({ hw, hh }), { uv.x + uv.width, uv.y }, c });
        batch.vertices.push_back({ m.Apply({ -hw, hh }), { uv.x, uv.y }, c });
        for (int i : { 0, 1, 2, 0, 2, 3 })
            batch.indices.push_back(base + i);
    }
}

} // namespace engine
