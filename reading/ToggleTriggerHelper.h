#pragma once
#include "engine/core/Component.h"
#include "engine/ui/EventHandlers.h"

namespace engine {
class Toggle;
}

// Drops the toggle's selected highlight when the pointer leaves it, so a
// touched toggle does not stay lit after the finger has moved away.
class ToggleTriggerHelper : public engine::Component, public engine::IPointerExitHandler {
public:
    engine::Toggle* mSelfBtn = nullptr;

    void Awake() override;
    void OnPointerExit(engine::PointerEventData& e) override;
};
