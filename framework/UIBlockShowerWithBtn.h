#pragma once
#include "framework/UIBlockShower.h"

namespace engine {
class Button;
}

// A sliding block with a handle: a click on BlockBtn slides it in or out.
class UIBlockShowerWithBtn : public UIBlockShower {
public:
    engine::Button* BlockBtn = nullptr;

    void Start() override;

private:
    bool mWired = false;
};
