#pragma once
#include <functional>
#include <vector>

#include "framework/UIBase.h"

namespace engine {
class LayoutGroup;
}

// A panel whose edge elements move in from a screen notch: elements near the
// left edge move right by the notch inset, those near the right edge move
// left, and edge layout groups gain padding. Runs once, when the panel starts
// (after its template has filled the lists); any list may stay empty.
class UINotchBase : public UIBase {
public:
    std::vector<engine::Node*> NotchTranform;
    std::vector<engine::Node*> NotchRightTranform;
    std::vector<engine::LayoutGroup*> NotchLayout;
    std::vector<engine::LayoutGroup*> NotchRightLayout;

    // Whether the device has a notch. The platform bridge sets this when it
    // starts (to Bridge::HasNotch); until then no device has one.
    static inline std::function<bool()> HasNotch;

    void Start() override;
    // The adaptation itself; does nothing the second time.
    void AdaptNotch();
    bool NotchAdapted() const { return mNotchAdapted; }

private:
    bool mNotchAdapted = false;
};
