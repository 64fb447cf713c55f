/*
 * Keeps a list of toggles it doesn't own and switches the others off when one goes on. Toggles add
 * and remove themselves through SetGroup and OnDestroy.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/ui/Toggle.h"

namespace engine {

void ToggleGroup::RegisterToggle(Toggle* toggle)
{
    if (toggle && std::find(mToggles.begin(), mToggles.end(), toggle) == mToggles.end())
        mToggles.push_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) { std::erase(mToggles, toggle); }

void ToggleGroup::NotifyToggleOn(Toggle* toggle)
{
    // Works on a copy, because listeners run by Set may change the group's list.
    auto toggles = mToggles;
    for (Toggle* t : toggles)
        if (t != toggle && t->IsOn())
            t->Set(false, true);
}

bool ToggleGroup::AnyTogglesOn() const
{
    return std::any_of(mToggles.begin(), mToggles.end(), [](Toggle* t) { return t->IsOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const
{
    std::vector<Toggle*> out;
    for (Toggle* t : mToggles)
        if (t->IsOn())
            out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff()
{
    // Without this, Set would refuse to switch off the last active toggle.
    bool keep = allowSwitchOff;
    allowSwitchOff = true;
    auto toggles = mToggles;
    for (Toggle* t : toggles)
        t->SetIsOn(false);
    allowSwitchOff = keep;
}

void ToggleGroup::OnDestroy()
{
    // Clears the back pointers, so toggles that outlive the group don't call into it later.
    auto toggles = mToggles;
    for (Toggle* t : toggles)
        t->mGroup = nullptr;
    mToggles.clear();
}

} // namespace engine
