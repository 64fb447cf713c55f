#pragma once
#include "engine/core/Component.h"
#include "framework/MonoBase.h"

// The desktop build carries no Steam client library: never initialised.
class SteamManager : public engine::Component {
public:
    static bool Initialized() { return false; }
};
