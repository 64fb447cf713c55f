#pragma once
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Label;
}

// The device-information panel: what the device and its system say of themselves.
class GameControllerScript : public engine::Component {
public:
    engine::Label* messageText = nullptr;
    std::string info;

    void Start() override;
    // The text the panel shows.
    static std::string BuildInfo();
};
