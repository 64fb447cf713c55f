#pragma once
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace engine {
struct Sprite;
}

// A small particle effect drawn in the UI (dust, snow, embers over a menu):
// particles start on a line across the node (the emitter shape, `shapeScale.x`
// units wide) and drift with `velocity`, fading in and out over their life.
class UIParticleSystem : public engine::Graphic {
public:
    engine::Vec3 shapeScale { 100, 1, 1 };
    float ratePerSecond = 12;
    float lifetime = 4;
    engine::Vec2 velocity { 0, -120 };
    float velocitySpread = 30;
    float size = 12;
    std::shared_ptr<engine::Sprite> sprite;
    bool playing = true;

    void SetSeed(uint32_t seed) { mRandom.seed(seed); }
    size_t LiveCount() const { return mParticles.size(); }
    engine::Texture* MainTexture() override;

protected:
    void Update() override;
    void OnPopulateMesh(engine::UIMesh& mesh) override;

private:
    struct Particle {
        engine::Vec2 position, velocity;
        float age = 0;
    };
    std::vector<Particle> mParticles;
    float mToSpawn = 0;
    std::mt19937 mRandom { 1 };
};
