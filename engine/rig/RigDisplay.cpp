#include "engine/rig/RigDisplay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/AnimationRate.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/MeshGraphic.h"
#include "engine/ui/UISystem.h"

namespace engine {

Node* RigDisplay::Instantiate(std::shared_ptr<const RigData> data, Node* parent)
{
    if (!data)
        return nullptr;
    Node* node = Node::Create(data->Name().empty() ? "Rig" : data->Name(), parent);
    node->AddComponent<RigDisplay>()->Initialize(std::move(data));
    return node;
}

void RigDisplay::Initialize(std::shared_ptr<const RigData> data)
{
    mSkeleton.reset();
    mState.reset();
    if (data) {
        mSkeleton = std::make_unique<RigSkeleton>(data);
        mState = std::make_unique<RigAnimationState>(data);
    }
    mDirty = true;
    Refresh(0);
}

void RigDisplay::SetColor(Color color)
{
    if (!mSkeleton || mSkeleton->tint == color)
        return;
    mSkeleton->tint = color;
    mDirty = true;
}

Status RigDisplay::SetSkin(std::string_view name)
{
    if (!mSkeleton)
        return Status::Fail("no rig");
    Status s = mSkeleton->SetSkin(name);
    if (s)
        mDirty = true;
    return s;
}

void RigDisplay::Update()
{
    // A still rig costs nothing; an animating one steps at the ambient rate.
    float step = 0;
    if (mDirty || !mState || !mState->HasActiveTrack()) {
        Refresh(mGathered + static_cast<float>(Time::deltaTime));
        mGathered = 0;
    } else if (AnimationRate::Due(mGathered, static_cast<float>(Time::deltaTime), step)) {
        Refresh(step);
    }
}

void RigDisplay::Refresh(float seconds)
{
    Node* node = GetNode();
    if (!node)
        return;
    bool animating = mState && mState->HasActiveTrack();
    // A still rig draws what it drew last frame, once its last pose is shown.
    const bool forced = mDirty || (!animating && mUnshown);
    if (!forced && !animating)
        return;
    mDirty = false;
    mMesh.Clear();
    if (mSkeleton) {
        if (mState) {
            mState->Update(seconds);
            mState->Apply(*mSkeleton);
        }
        mSkeleton->UpdateWorldTransform();
        mSkeleton->BuildMesh(mMesh);
    }
    // A step that moves no corner by a visible amount keeps the parts as they
    // are (a breathing figure moves a fifth of a pixel a step): the pose goes
    // on, and is shown once it has moved far enough or changes otherwise.
    if (!forced && !MovedVisibly()) {
        mUnshown = true;
        return;
    }
    mUnshown = false;
    mShown = mMesh;
    // Parts are children drawn in order, one per run of slots sharing a picture.
    for (size_t i = 0; i < mMesh.batches.size(); ++i) {
        if (i >= mParts.size()) {
            Node* part = Node::Create("Part" + std::to_string(i), node);
            part->AddComponent<MeshGraphic>()->raycastTarget = false;
            mParts.push_back(part);
        }
        Node* part = mParts[i];
        part->Rect().anchorMin = part->Rect().anchorMax = node->Rect().pivot;
        part->Rect().anchoredPosition = {};
        auto* graphic = part->GetComponent<MeshGraphic>();
        const auto& batch = mMesh.batches[i];
        std::vector<UIVertex> vertices;
        vertices.reserve(batch.vertices.size());
        for (const auto& v : batch.vertices)
            vertices.push_back({ v.position, Color32::From(v.color), v.uv });
        graphic->SetTexture(batch.texture);
        graphic->SetMesh(std::move(vertices), batch.indices);
    }
    for (size_t i = mMesh.batches.size(); i < mParts.size(); ++i)
        if (auto* graphic = mParts[i]->GetComponent<MeshGraphic>())
            graphic->ClearMesh();
}

} // namespace engine

namespace engine {

bool RigDisplay::MovedVisibly() const
{
    if (mShown.batches.size() != mMesh.batches.size())
        return true;
    // Rig units to screen pixels: the node's own scale within the canvas
    // times the canvas's.
    const Affine2& toCanvas = GetNode()->Rect().localToCanvas;
    const float pixels = std::sqrt(std::abs(toCanvas.Determinant())) * UISystem::Instance().CanvasScale();
    const float limit = kVisibleMove / std::max(pixels, 1e-6f);
    for (size_t i = 0; i < mMesh.batches.size(); ++i) {
        const auto& now = mMesh.batches[i];
        const auto& shown = mShown.batches[i];
        if (now.texture != shown.texture || now.image != shown.image || now.indices != shown.indices
            || now.vertices.size() != shown.vertices.size())
            return true;
        for (size_t k = 0; k < now.vertices.size(); ++k) {
            const auto& a = now.vertices[k];
            const auto& b = shown.vertices[k];
            if (a.uv != b.uv || a.color != b.color || !(std::abs(a.position.x - b.position.x) < limit)
                || !(std::abs(a.position.y - b.position.y) < limit))
                return true;
        }
    }
    return false;
}

} // namespace engine
