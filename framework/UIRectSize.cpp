/*
 * Climbs from the node to the topmost one below the scene root, then resolves sizes back down that
 * chain, each from its parent's.
 */
#include "framework/UIRectSize.h"

#include <vector>

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"

engine::Vec2 UIRectSize::Of(const engine::Node* node)
{
    if (!node)
        return {};
    std::vector<const engine::Node*> chain;
    for (const engine::Node* n = node; n && n->Parent(); n = n->Parent())
        chain.push_back(n);
    // chain.back() is the topmost node below the scene root.
    engine::Vec2 size;
    size_t i = chain.size();
    const engine::Node* top = chain.empty() ? node : chain.back();
    if (top->GetComponent<engine::Canvas>()) {
        size = engine::UISystem::Instance().CanvasSize();
        --i;
    } else {
        size = top->Rect().sizeDelta;
        --i;
    }
    // The topmost entry gave the starting size, so with three in the chain only entries 1 and 0
    // are resolved.
    while (i-- > 0)
        size = chain[i]->Rect().SizeIn(size);
    return size;
}
