#include "framework/UILoading.h"

#include "engine/core/Node.h"
#include "framework/Prefabs.h"

void UILoading::Show()
{
    mShown = true;
}

void UILoading::Hide()
{
    mShown = false;
    engine::Node::Destroy(GetNode());
}

void UILoading::RegisterDefaultPrefab()
{
    if (Prefabs::Has("Prefabs/UILoading"))
        return;
    Prefabs::Register("Prefabs/UILoading", [](engine::Node* parent) {
        auto* node = engine::Node::Create("UILoading", parent);
        node->Rect().Stretch();
        auto* loading = node->AddComponent<UILoading>();
        loading->mIVCircle = engine::Node::Create("IVCircle", node);
        return node;
    });
}
