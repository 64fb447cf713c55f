#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/EventHandlers.h"

namespace engine {
class Label;
}

// Colours a button's label with the pointer: highlighted while the pointer
// is over or pressing it, back to normal when it leaves, unless the element
// is marked selected, whose highlight must survive the pointer leaving.
class BtnTxtHelper : public engine::Component,
                     public engine::IPointerEnterHandler,
                     public engine::IPointerExitHandler,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler {
public:
    engine::Label* mTarget = nullptr;
    engine::Color Normal { 0.05490196f, 0.05490196f, 0.05490196f, 1 };
    engine::Color Click { 0.8666667f, 0.8666667f, 0.8666667f, 1 };
    engine::Color HightLight { 0.8666667f, 0.8666667f, 0.8666667f, 1 };
    bool mSelect = false;

    void Awake() override;
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

    void SetSelect(bool select) { mSelect = select; }
    // Keeps the label's colour and shows it at full or half opacity.
    void SetColorEnable(bool enabled);

private:
    void Paint(engine::Color color);
};
