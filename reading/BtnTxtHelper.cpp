/*
 * Repaints a label from pointer events. The mSelect flag is read when the pointer leaves or lifts,
 * so setting it does not repaint by itself.
 */
#include "reading/BtnTxtHelper.h"

#include "engine/ui/Label.h"

void BtnTxtHelper::Awake()
{
    // A label assigned beforehand wins over the search through the children.
    if (!mTarget)
        mTarget = GetNode()->GetComponentInChildren<engine::Label>();
    Paint(Normal);
}

void BtnTxtHelper::OnPointerEnter(engine::PointerEventData&) { Paint(HightLight); }

void BtnTxtHelper::OnPointerDown(engine::PointerEventData&) { Paint(HightLight); }

void BtnTxtHelper::OnPointerExit(engine::PointerEventData&)
{
    if (!mSelect)
        Paint(Normal);
}

void BtnTxtHelper::OnPointerUp(engine::PointerEventData&)
{
    if (!mSelect)
        Paint(Normal);
}

void BtnTxtHelper::SetColorEnable(bool enabled)
{
    if (mTarget)
        mTarget->SetAlpha(enabled ? 1.0f : 0.5f);
}

void BtnTxtHelper::Paint(engine::Color color)
{
    if (mTarget)
        mTarget->SetColor(color);
}
