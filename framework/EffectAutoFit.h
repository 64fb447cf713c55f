#pragma once
#include "engine/core/Component.h"

class UIParticleSystem;

// Stretches a particle effect's emitter across the whole screen width, with
// 150 units to spare on each side, whatever the screen's shape.
class EffectAutoFit : public engine::Component {
public:
    engine::Node* TargetBG = nullptr;
    UIParticleSystem* ps = nullptr;

    void Start() override;
};
