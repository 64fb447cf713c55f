#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class ToggleGroup;

// An on/off widget (check box, tab, option). A click flips it, unless its
// group keeps the last one on. `graphic` (the check mark) shows only when on.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Graphic* graphic = nullptr;
    UIEvent<bool> onValueChanged;

    bool IsOn() const { return mIsOn; }
    // Changes the value and tells the listeners and the group.
    void SetIsOn(bool on);
    // Changes the value silently (restoring a state).
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* Group() const { return mGroup; }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit() override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowGraphic();
    bool mIsOn = false;
    ToggleGroup* mGroup = nullptr;
};

} // namespace engine
