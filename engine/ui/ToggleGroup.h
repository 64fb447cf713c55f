#pragma once
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Toggle;

// Makes its toggles exclusive: switching one on switches the others off.
// With allowSwitchOff false, the one that is on cannot be switched off by a click.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    // Switches the others off (with their notifications).
    void NotifyToggleOn(Toggle* toggle);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    const std::vector<Toggle*>& Toggles() const { return mToggles; }
    void SetAllTogglesOff();

protected:
    void OnDestroy() override;

private:
    std::vector<Toggle*> mToggles;
};

} // namespace engine
