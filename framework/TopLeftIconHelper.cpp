/*
 * Places an icon by measurement: it computes where the icon's pivot falls under top-left anchors,
 * then restores the icon's own anchors and solves for the offset that puts the pivot at that same
 * point. Its last step destroys the component, so each helper works once.
 */
#include "framework/TopLeftIconHelper.h"

#include "engine/core/Node.h"
#include "engine/ui/Image.h"

void TopLeftIconHelper::UpdateIconPos(engine::Vec2 parentSize)
{
    engine::Node* node = GetNode();
    engine::Node* parent = node->Parent();
    if (parentSize.x <= 0 || parentSize.y <= 0)
        parentSize = parent && parent->Rect().computedSize.x > 0 ? parent->Rect().computedSize : engine::Vec2 { 1920, 1080 };
    const engine::Vec2 parentPivot = parent ? parent->Rect().pivot : engine::Vec2 { 0.5f, 0.5f };

    auto& rect = node->Rect();
    if (auto* image = node->GetComponent<engine::Image>())
        image->SetNativeSize();
    OriginAnchorMin = rect.anchorMin;
    OriginAnchorMax = rect.anchorMax;

    // Under top-left anchors, put the icon's centre at the offset.
    rect.SetAnchors({ 0, 1 }, { 0, 1 });
    const engine::Vec2 size = rect.SizeIn(parentSize);
    // With TopLeft (20, 10) and a 100x60 icon the centre is (70, -40), y being negative below the
    // corner; the next statement shifts it to the pivot, so pivot (0, 1) gives (20, -10).
    const engine::Vec2 centre { size.x / 2 + TopLeft.x, -(size.y / 2 + TopLeft.y) };
    rect.anchoredPosition = { centre.x + (rect.pivot.x - 0.5f) * size.x, centre.y + (rect.pivot.y - 0.5f) * size.y };
    mTargetPos = rect.PivotInParent(parentSize, parentPivot);

    // Back under its own anchors at the same place.
    rect.SetAnchors(OriginAnchorMin, OriginAnchorMax);
    rect.anchoredPosition = {};
    const engine::Vec2 reference = rect.PivotInParent(parentSize, parentPivot);
    rect.anchoredPosition = { mTargetPos.x - reference.x, mTargetPos.y - reference.y };
    Destroy();
}
