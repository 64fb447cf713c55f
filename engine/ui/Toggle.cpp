/*
 * Holds an on/off value, shows it through the graphic's alpha, and keeps it in step with an
 * optional group. Clicks and submits end in Set, which may refuse the change, then updates the
 * graphic, the group and the listeners in that order.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"

namespace engine {

void Toggle::SetGroup(ToggleGroup* group)
{
    if (group == mGroup)
        return;
    if (mGroup)
        mGroup->UnregisterToggle(this);
    mGroup = group;
    // A toggle that joins while on switches the group's other toggles off.
    if (mGroup) {
        mGroup->RegisterToggle(this);
        if (mIsOn)
            mGroup->NotifyToggleOn(this);
    }
}

void Toggle::Set(bool on, bool notify)
{
    if (on == mIsOn)
        return;
    // The group keeps its last toggle on unless it may be empty.
    if (!on && mGroup && !mGroup->allowSwitchOff && mGroup->ActiveToggles().size() <= 1 && notify)
        return;
    // Stored before the group is told: the group then counts two active toggles, so switching the
    // old one off passes the check above.
    mIsOn = on;
    ShowGraphic();
    if (mIsOn && mGroup)
        mGroup->NotifyToggleOn(this);
    if (notify)
        onValueChanged.Invoke(mIsOn);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }

void Toggle::SetIsOnWithoutNotify(bool on)
{
    if (on == mIsOn)
        return;
    mIsOn = on;
    ShowGraphic();
    if (mIsOn && mGroup) {
        // Writes the other toggles directly instead of through NotifyToggleOn, which would run
        // their listeners.
        for (Toggle* t : mGroup->Toggles())
            if (t != this && t->mIsOn) {
                t->mIsOn = false;
                t->ShowGraphic();
            }
    }
}

void Toggle::ShowGraphic()
{
    if (graphic)
        graphic->SetTint(graphic->GetTint().WithAlpha(mIsOn ? 1.0f : 0.0f));
}

void Toggle::Start() { ShowGraphic(); }

void Toggle::OnDestroy()
{
    if (mGroup)
        mGroup->UnregisterToggle(this);
    mGroup = nullptr;
    Selectable::OnDestroy();
}

void Toggle::OnPointerClick(PointerEventData& e)
{
    if (e.button == ePointerButton::Left)
        OnSubmit();
}

void Toggle::OnSubmit()
{
    if (IsActiveAndEnabled() && IsInteractable())
        SetIsOn(!mIsOn);
}

} // namespace engine
