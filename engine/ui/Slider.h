#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

enum class eSliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between minValue and maxValue set by pressing or dragging along
// the widget. `fillRect` is stretched to the value, `handleRect` sits at it.
class Slider : public Selectable, public IDragHandler, public IBeginDragHandler {
public:
    Node* fillRect = nullptr;
    Node* handleRect = nullptr;
    eSliderDirection direction = eSliderDirection::LeftToRight;
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    UIEvent<float> onValueChanged;

    float Value() const { return mValue; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float NormalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

protected:
    void Start() override;

private:
    void Set(float value, bool notify);
    void SetFromPointer(Vec2 screen);
    void UpdateVisuals();
    float mValue = 0;
};

} // namespace engine
