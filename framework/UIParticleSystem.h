#pragma once
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace engine {
struct Sprite;
}

// How one particle is drawn.
enum class eParticleShape : int {
    Square = 0, // a `size` × `size` quad (dust, snow flakes)
    Streak = 1, // a `size` wide, `streakLength` long quad along the particle's motion (rain)
};

// A small particle effect drawn in the UI (dust, snow, rain, embers over a
// menu): particles start on a line across the node (the emitter shape,
// `shapeScale.x` units wide) and drift with `velocity`, fading in and out
// over their life. Snow sways sideways with `swayAmplitude`; rain is drawn
// as streaks. The defaults make plain drifting dots.
class UIParticleSystem : public engine::Graphic {
public:
    engine::Vec3 shapeScale { 100, 1, 1 };
    float ratePerSecond = 12;
    float lifetime = 4;
    engine::Vec2 velocity { 0, -120 };
    float velocitySpread = 30;
    float size = 12;
    // Each particle's size is `size` times a factor drawn from 1 ± sizeSpread.
    float sizeSpread = 0;
    eParticleShape shape = eParticleShape::Square;
    float streakLength = 48;
    // Sideways swing (units) and its frequency (per second); 0 swings not.
    float swayAmplitude = 0;
    float swayFrequency = 0.5f;
    std::shared_ptr<engine::Sprite> sprite;
    bool playing = true;

    void SetSeed(uint32_t seed) { mRandom.seed(seed); }
    size_t LiveCount() const { return mLive; }
    engine::Texture* MainTexture() override;

    // Advances the effect by `seconds` at once, in steps of a frame, so an
    // effect switched on shows particles across its whole path rather than
    // only at the emitter.
    void Prewarm(float seconds);
    // Drops every particle.
    void Clear();

    // Where the live particles are drawn, in the node's own space (tests, debugging).
    std::vector<engine::Vec2> Positions() const;

protected:
    void Update() override;
    void OnPopulateMesh(engine::UIMesh& mesh) override;

private:
    struct Particle {
        engine::Vec2 position, velocity;
        float age = 0;
        float scale = 1;
        float phase = 0;
        bool alive = true;
    };
    void Step(float dt);
    engine::Vec2 DrawnAt(const Particle& p) const;
    // Each particle keeps its slot (and its quad's place in the mesh) for
    // its whole life, and a new one takes the first free slot: a frame's
    // mesh differs from the last only where particles moved, so only their
    // own places are repainted. A free slot draws nothing.
    std::vector<Particle> mParticles;
    size_t mLive = 0;
    float mToSpawn = 0;
    std::mt19937 mRandom { 1 };
    // Time gathered towards the next step at the ambient animation rate.
    float mGathered = 0;
};
