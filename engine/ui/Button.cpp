/*
 * Runs onClick for a left click or a submit, while the button is active and interactable.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::Press()
{
    if (IsActiveAndEnabled() && IsInteractable())
        onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& e)
{
    if (e.button == ePointerButton::Left)
        Press();
}

void Button::OnSubmit() { Press(); }

} // namespace engine
