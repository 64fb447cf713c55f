#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

enum class eScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A bar with a handle; `value` 0..1 is the handle's place (BottomToTop: 1 is
// the top), `size` 0..1 its length. A scroll view drives it and follows it.
class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler {
public:
    Node* handleRect = nullptr;
    eScrollbarDirection direction = eScrollbarDirection::LeftToRight;
    UIEvent<float> onValueChanged;

    float Value() const { return mValue; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float Size() const { return mSize; }
    void SetSize(float size);

    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

protected:
    void Start() override;

private:
    void Set(float value, bool notify);
    void UpdateVisuals();
    bool Vertical() const { return direction == eScrollbarDirection::BottomToTop || direction == eScrollbarDirection::TopToBottom; }
    bool Reversed() const { return direction == eScrollbarDirection::RightToLeft || direction == eScrollbarDirection::TopToBottom; }
    float mValue = 0;
    float mSize = 0.2f;
    Vec2 mDragOffset;
};

} // namespace engine
