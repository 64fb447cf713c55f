#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/media/Sprite.h"
#include "engine/ui/EventHandlers.h"

namespace engine {

class Graphic;

enum class eSelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
enum class eTransition { None, ColorTint, SpriteSwap };

// Tints a selectable puts over its target graphic in each state.
struct ColorBlock {
    Color normalColor { 1, 1, 1, 1 };
    Color highlightedColor { 0.96f, 0.96f, 0.96f, 1 };
    Color pressedColor { 0.78f, 0.78f, 0.78f, 1 };
    Color selectedColor { 0.96f, 0.96f, 0.96f, 1 };
    Color disabledColor { 0.78f, 0.78f, 0.78f, 0.5f };
    float fadeDuration = 0.1f; // seconds of real time
};

// Pictures a selectable shows on its target image in each state (SpriteSwap).
struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

// Base of the widgets the reader presses: tracks hover, press and focus,
// answers to `interactable` and to the transparency groups above it, and
// shows its state on `targetGraphic` by tint or sprite.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    Graphic* targetGraphic = nullptr; // the graphic on the same node when not set
    eTransition transition = eTransition::ColorTint;
    ColorBlock colors;
    SpriteState spriteState;

    bool Interactable() const { return mInteractable; }
    void SetInteractable(bool interactable);
    // Interactable here and in every transparency group above.
    bool IsInteractable() const;
    eSelectionState CurrentState() const;
    // Gives this widget keyboard focus.
    void Select();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect() override;
    void OnDeselect() override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    // Shows the current state; `instant` skips the fade.
    void ApplyState(bool instant);
    bool IsPointerInside() const { return mPointerInside; }
    bool IsPointerDown() const { return mPointerDown; }

private:
    bool mInteractable = true;
    bool mPointerInside = false;
    bool mPointerDown = false;
    bool mSelected = false;
    eSelectionState mShownState = eSelectionState::Normal;
    bool mShownInteractable = true;
    uint64_t mSeenScene = ~0ull, mSeenActivity = ~0ull;
    Color mFrom, mTo;
    float mFadeTime = 0, mFadeLength = 0;
    std::shared_ptr<Sprite> mNormalSprite;
    bool mNormalSpriteKnown = false;
};

} // namespace engine
