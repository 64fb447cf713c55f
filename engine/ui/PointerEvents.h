#pragma once
#include "engine/core/Component.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIEvent.h"

namespace engine {

// Pointer callbacks on a node without writing a component: helpers that
// recolour a label on hover, play a sound on press, and the like.
class PointerEvents : public Component,
                      public IPointerEnterHandler,
                      public IPointerExitHandler,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerClickHandler {
public:
    UIEvent<PointerEventData&> onEnter, onExit, onDown, onUp, onClick;
    void OnPointerEnter(PointerEventData& e) override { onEnter.Invoke(e); }
    void OnPointerExit(PointerEventData& e) override { onExit.Invoke(e); }
    void OnPointerDown(PointerEventData& e) override { onDown.Invoke(e); }
    void OnPointerUp(PointerEventData& e) override { onUp.Invoke(e); }
    void OnPointerClick(PointerEventData& e) override { onClick.Invoke(e); }
};

} // namespace engine
