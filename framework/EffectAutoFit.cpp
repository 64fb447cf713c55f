/*
 * Widens the particle emitter once, at start, to fit the node just below the top of the tree.
 */
#include "framework/EffectAutoFit.h"

#include "engine/core/Node.h"
#include "framework/UIParticleSystem.h"
#include "framework/UIRectSize.h"

void EffectAutoFit::Start()
{
    engine::Node* root = GetNode();
    // Stops at the node whose parent has no parent: for A > B > C > effect that is B.
    while (root->Parent() && root->Parent()->Parent())
        root = root->Parent();
    TargetBG = root;
    ps = GetNode()->GetComponent<UIParticleSystem>();
    if (TargetBG && ps)
        ps->shapeScale = { UIRectSize::Of(TargetBG).x + 300, 1, 1 };
}
