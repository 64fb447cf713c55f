#pragma once
#include "engine/core/Component.h"
#include "engine/ui/EventHandlers.h"

namespace engine {
class Button;
}

// Drops the button's selected highlight when the pointer leaves it, so a
// touched button does not stay lit after the finger has moved away.
class BtnTriggerHelper : public engine::Component, public engine::IPointerExitHandler {
public:
    engine::Button* mSelfBtn = nullptr;

    void Awake() override;
    void OnPointerExit(engine::PointerEventData& e) override;
};
