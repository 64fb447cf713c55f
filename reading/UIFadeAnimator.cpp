/*
 * Turns changes of the PLAY flag into tweens on the alpha of the graphic on its own node. SetBool
 * drops calls that change nothing, OnPlay replaces the running tween, and mRestAlpha carries the
 * opacity to return to from one tween to the next.
 */
#include "reading/UIFadeAnimator.h"

#include "engine/core/Node.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Graphic.h"

void UIFadeAnimator::SetBool(std::string_view name, bool value)
{
    auto it = mParams.find(name);
    if (it != mParams.end() && it->second == value)
        return;
    if (it == mParams.end()) {
        // A parameter starts false, so a first false changes nothing either.
        mParams.emplace(std::string(name), value);
        if (!value)
            return;
    } else {
        it->second = value;
    }
    if (name == PLAY)
        OnPlay(value);
}

bool UIFadeAnimator::GetBool(std::string_view name) const
{
    auto it = mParams.find(name);
    return it != mParams.end() && it->second;
}

// Also true while the graphic settles, so a Play that comes then keeps the earlier resting value.
bool UIFadeAnimator::IsAnimating() const { return mMotion.IsActive(); }

engine::Graphic* UIFadeAnimator::Target() const { return GetNode() ? GetNode()->GetComponent<engine::Graphic>() : nullptr; }

void UIFadeAnimator::OnPlay(bool play)
{
    engine::Graphic* graphic = Target();
    if (!graphic)
        return;
    // Only a resting graphic tells its resting opacity; one caught mid-breath
    // would drift darker with every line.
    if (!mMotion.IsActive())
        mRestAlpha = graphic->GetColor().a;
    mMotion.Kill();
    auto get = [graphic] { return graphic->GetColor().a; };
    auto set = [graphic](float a) { graphic->SetAlpha(a); };
    if (play) {
        // With the defaults a graphic resting at 1 goes down to 0.8 in 1.2 s and back, 2.4 s a
        // round.
        mMotion = engine::Tweens::To(get, set, mRestAlpha * dimTo, halfCycleSeconds)
                      .SetLoops(-1, engine::eLoopType::Yoyo)
                      .SetTarget(this)
                      .SetLink(this);
        return;
    }
    // Starts from wherever the breath was cut, so there is no jump.
    mMotion = engine::Tweens::To(get, set, mRestAlpha, settleSeconds).SetTarget(this).SetLink(this);
}

void UIFadeAnimator::OnDestroy() { mMotion.Kill(); }
