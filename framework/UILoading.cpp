/*
 * Runs an endless spin on the mark between Show and Hide, and registers the template that supplies
 * cover and mark. Hide destroys the node, so an instance is not shown again after it.
 */
#include "framework/UILoading.h"

#include "engine/core/Node.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "framework/Prefabs.h"
#include "framework/UIPictures.h"

void UILoading::Show()
{
    mShown = true;
    // A repeated Show keeps the running spin. Each loop adds another -180 to the last end, from 0
    // to -180, then -360; linear easing keeps the speed even across loops.
    if (mIVCircle && !mSpin.IsActive())
        mSpin = engine::Tweens::Rotate(mIVCircle->GetNode(), mIVCircle->GetNode()->Rect().localRotation - 180, 0.3)
                    .SetEase(engine::eEase::Linear)
                    .SetLoops(-1, engine::eLoopType::Incremental);
}

void UILoading::Hide()
{
    mShown = false;
    mSpin.Kill();
    engine::Node::Destroy(GetNode());
}

void UILoading::OnDestroy()
{
    // Also covers a node destroyed without Hide, whose spin has no end of its own.
    mSpin.Kill();
}

void UILoading::RegisterDefaultPrefab()
{
    if (Prefabs::Has("Prefabs/UILoading"))
        return;
    Prefabs::Register("Prefabs/UILoading", [](engine::Node* parent) {
        auto* node = engine::Node::Create("UILoading", parent);
        node->Rect().Stretch();
        // Clear, but it catches the taps meant for what lies beneath.
        auto* cover = node->AddComponent<engine::Image>();
        cover->SetColor({ 0, 0, 0, 0 });
        auto* loading = node->AddComponent<UILoading>();
        auto* circle = engine::Node::Create("IVCircle", node);
        circle->Rect().sizeDelta = { 112, 112 };
        loading->mIVCircle = circle->AddComponent<engine::Image>();
        loading->mIVCircle->SetSprite(UIPictures::Get(UIPictures::LOADING_MARK));
        loading->mIVCircle->raycastTarget = false;
        return node;
    });
}
