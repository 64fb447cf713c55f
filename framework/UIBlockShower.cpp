/*
 * Slides an element between two mirrored positions and can hide it after a delay. Init or
 * DisPlayInTime works out the positions from the current placement, SlideTo runs the single slide,
 * and enableBlock is recorded before each slide. At most one delayed hide is pending, since
 * UpdateDelayHide cancels the previous one.
 */
#include "framework/UIBlockShower.h"

#include <cmath>

#include "engine/core/Node.h"
#include "engine/tween/Tweens.h"

void UIBlockShower::Start()
{
    Init();
}

void UIBlockShower::Init()
{
    if (mInitDone)
        return;
    mInitDone = true;
    ComputePositions();
    SetEnableBlock(enableBlock);
}

void UIBlockShower::ComputePositions()
{
    // Only the sign tells shown from hidden: at the bottom edge, y = -80 gives ShowPos 80 and
    // HidePos -80, and fabs gives the same pair when y is already 80.
    engine::Vec2 p = GetNode()->Rect().anchoredPosition;
    switch (AnchoredType) {
    case BlockType::Left:
        ShowPos = { std::fabs(p.x), p.y };
        HidePos = { -std::fabs(p.x), p.y };
        break;
    case BlockType::Right:
        ShowPos = { -std::fabs(p.x), p.y };
        HidePos = { std::fabs(p.x), p.y };
        break;
    case BlockType::Bottom:
        ShowPos = { p.x, std::fabs(p.y) };
        HidePos = { p.x, -std::fabs(p.y) };
        break;
    default: break; // an unknown edge keeps the positions it has
    }
}

void UIBlockShower::SlideTo(engine::Vec2 position)
{
    // A new slide replaces the one under way, from wherever the element is.
    mSlide.Kill();
    mSlide = engine::Tweens::AnchorPos(GetNode(), position, TweenTimer);
}

void UIBlockShower::SetEnableBlock(bool enable)
{
    mInitDone = true;
    enableBlock = enable;
    SlideTo(enable ? ShowPos : HidePos);
}

void UIBlockShower::CancelDelayHide()
{
    if (mDelayHide != 0)
        StopCoroutine(mDelayHide);
    mDelayHide = 0;
}

void UIBlockShower::DisPlayInTime(float showTimer)
{
    mInitDone = true;
    ComputePositions();
    enableBlock = true;
    SlideTo(ShowPos);
    UpdateDelayHide(showTimer);
}

void UIBlockShower::UpdateDelayHide(float showTimer)
{
    mInitDone = true;
    CancelDelayHide();
    mDelayHide = Invoke(
        [this] {
            // Cleared first, since this id has already fired and must not be cancelled later.
            mDelayHide = 0;
            DoHide();
        },
        showTimer);
}

void UIBlockShower::DoHide()
{
    enableBlock = false;
    SlideTo(HidePos);
}
