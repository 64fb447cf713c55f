/*
 * Moves a panel's edge elements inward by Constant::NOTCH_HEIGHT if HasNotch reports a notch.
 * Start makes the one pass over the four lists, so they must be filled before it runs.
 */
#include "framework/UINotchBase.h"

#include "engine/core/Node.h"
#include "engine/ui/LayoutGroup.h"
#include "story/Constant.h"

void UINotchBase::Start()
{
    AdaptNotch();
}

void UINotchBase::AdaptNotch()
{
    if (mNotchAdapted)
        return;
    // Set before the device is asked, so a call made while HasNotch is still empty uses up the
    // single pass and later calls move nothing.
    mNotchAdapted = true;
    if (!HasNotch || !HasNotch())
        return;
    const float n = static_cast<float>(Constant::NOTCH_HEIGHT);
    // An element pinned at one height moves whole; a stretched one keeps its
    // place and gives up width on the notch side.
    for (engine::Node* node : NotchTranform) {
        if (!node)
            continue;
        auto& rect = node->Rect();
        if (rect.anchorMin.y == rect.anchorMax.y)
            rect.anchoredPosition.x += n;
        else
            rect.SetOffsets({ rect.OffsetMin().x + n, rect.OffsetMin().y }, rect.OffsetMax());
    }
    for (engine::Node* node : NotchRightTranform) {
        if (!node)
            continue;
        auto& rect = node->Rect();
        if (rect.anchorMin.y == rect.anchorMax.y)
            rect.anchoredPosition.x -= n;
        else
            rect.SetOffsets(rect.OffsetMin(), { rect.OffsetMax().x - n, rect.OffsetMax().y });
    }
    for (engine::LayoutGroup* group : NotchLayout)
        if (group)
            group->padding.left += n;
    for (engine::LayoutGroup* group : NotchRightLayout)
        if (group)
            group->padding.right += n;
    // The loops above write rect and padding fields directly, so the scene is marked once after
    // all of them.
    engine::Node::MarkSceneDirty();
}
