#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

// A pressable widget: a click (pointer down and up on it without dragging)
// or Space/Enter while it has focus runs onClick, when interactable.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    UIEvent<> onClick;
    // Acts as a click would (when interactable).
    void Press();
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit() override;
};

} // namespace engine
