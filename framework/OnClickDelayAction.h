#pragma once
#include <functional>

#include "engine/core/Component.h"

namespace engine {
class Button;
}

// A button's click handler that ignores clicks within `mDelayTime` seconds of
// the last accepted one (on the unscaled clock), so a double tap cannot send
// a request or open a screen twice. Installing it replaces every other click
// handler of the button; it lives as long as the button's node.
class OnClickDelayAction : public engine::Component {
public:
    // Seconds since start of the last accepted click; 0 before the first.
    double mClickTime = 0;
    // The first click is always taken, however soon after start it comes.
    bool mClicked = false;
    float mDelayTime = 1.0f;
    std::function<void()> mAction;

    static OnClickDelayAction* SetDelayClickListener(engine::Button* button, std::function<void()> action,
        float seconds = 1.0f);

    // The click itself: runs the action when more than the interval has passed.
    void OnClick();
};
