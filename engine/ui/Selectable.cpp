/*
 * Keeps hover, press, focus and lock flags for a widget and shows the state they add up to on its
 * target graphic. The event handlers change a flag and call ApplyState, which asks CurrentState
 * and then swaps a sprite or sets up a fade. Update carries the fade forward frame by frame, and
 * also notices when a group above has changed whether the widget is interactable.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace engine {

void Selectable::Awake()
{
    if (!targetGraphic)
        targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDestroy()
{
    EventSystem::Instance().Forget(GetNode());
}

void Selectable::SetInteractable(bool interactable)
{
    if (interactable == mInteractable)
        return;
    mInteractable = interactable;
    // Only the widget's own switch gives up focus here; a lock from a group above just changes the
    // look, through Update.
    if (!interactable && EventSystem::Instance().Selected() == GetNode())
        EventSystem::Instance().SetSelected(nullptr);
    ApplyState(false);
}

bool Selectable::IsInteractable() const { return mInteractable && CanvasGroup::InteractableAt(GetNode()); }

eSelectionState Selectable::CurrentState() const
{
    // The order of the tests is the priority: a focused widget under the pointer counts as
    // Selected, not Highlighted, and a locked one is Disabled even while pressed.
    if (!IsInteractable())
        return eSelectionState::Disabled;
    if (mPointerDown)
        return eSelectionState::Pressed;
    if (mSelected)
        return eSelectionState::Selected;
    if (mPointerInside)
        return eSelectionState::Highlighted;
    return eSelectionState::Normal;
}

void Selectable::Select() { EventSystem::Instance().SetSelected(GetNode()); }

void Selectable::OnPointerDown(PointerEventData& e)
{
    if (e.button != ePointerButton::Left)
        return;
    mPointerDown = true;
    ApplyState(false);
}

void Selectable::OnPointerUp(PointerEventData& e)
{
    mPointerDown = false;
    ApplyState(false);
}

void Selectable::OnPointerEnter(PointerEventData&)
{
    mPointerInside = true;
    ApplyState(false);
}

void Selectable::OnPointerExit(PointerEventData&)
{
    mPointerInside = false;
    ApplyState(false);
}

void Selectable::OnSelect()
{
    mSelected = true;
    ApplyState(false);
}

void Selectable::OnDeselect()
{
    mSelected = false;
    ApplyState(false);
}

void Selectable::ApplyState(bool instant)
{
    eSelectionState state = CurrentState();
    mShownState = state;
    // Stored even without a target graphic, so Update compares against the latest answer and does
    // not keep calling back here for a change already seen.
    mShownInteractable = IsInteractable();
    if (!targetGraphic)
        return;
    if (transition == eTransition::ColorTint) {
        Color to = state == eSelectionState::Disabled ? colors.disabledColor
            : state == eSelectionState::Pressed       ? colors.pressedColor
            : state == eSelectionState::Selected      ? colors.selectedColor
            : state == eSelectionState::Highlighted   ? colors.highlightedColor
                                                      : colors.normalColor;
        if (instant || colors.fadeDuration <= 0) {
            // A zero length stops any running fade, which Update would otherwise go on writing
            // over this tint.
            mFadeLength = 0;
            targetGraphic->SetTint(to);
        } else if (to != mTo || mFadeLength == 0) {
            // Starts from the tint now shown, so a fade cut short turns without a jump. One
            // already heading for the same colour is not restarted.
            mFrom = targetGraphic->GetTint();
            mTo = to;
            mFadeTime = 0;
            mFadeLength = colors.fadeDuration;
        }
    } else if (transition == eTransition::SpriteSwap) {
        auto* image = dynamic_cast<Image*>(targetGraphic);
        if (!image)
            return;
        // Taken once, before the first swap, because afterwards the image may hold a state sprite.
        if (!mNormalSpriteKnown) {
            mNormalSprite = image->GetSprite();
            mNormalSpriteKnown = true;
        }
        std::shared_ptr<Sprite> s = state == eSelectionState::Disabled ? spriteState.disabledSprite
            : state == eSelectionState::Pressed                        ? spriteState.pressedSprite
            : state == eSelectionState::Selected                       ? spriteState.selectedSprite
            : state == eSelectionState::Highlighted                    ? spriteState.highlightedSprite
                                                                       : nullptr;
        image->SetSprite(s ? s : mNormalSprite);
    }
}

void Selectable::Update()
{
    // A transparency group above may lock or free the widget at any time:
    // asked again whenever groups or activity may have changed.
    uint64_t scene = Engine::Instance().sceneVersion, activity = Node::ActivityVersion();
    if (scene != mSeenScene || activity != mSeenActivity) {
        mSeenScene = scene;
        mSeenActivity = activity;
        if (IsInteractable() != mShownInteractable)
            ApplyState(false);
    }
    if (mFadeLength > 0 && targetGraphic) {
        mFadeTime += float(Time::unscaledDeltaTime);
        // Capped at 1 so the last step lands on mTo; 0.05 s into a 0.1 s fade gives 0.5.
        float t = std::min(mFadeTime / mFadeLength, 1.0f);
        targetGraphic->SetTint(Lerp(mFrom, mTo, t));
        if (t >= 1)
            mFadeLength = 0;
    }
}

} // namespace engine
