#include "engine/rig/RigDisplay.h"

#include "engine/core/AnimationRate.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/MeshGraphic.h"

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
    if (!mDirty && !animating) // a still rig draws what it drew last frame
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
