/*
 * Simulates particles in a vector of slots and turns each slot into one quad. Update gathers frame
 * time until AnimationRate lets a step run; Step then moves, retires and spawns particles, and
 * OnPopulateMesh builds the quads from the result. Prewarm drives the same Step without waiting
 * for the clock. Births, deaths and Clear all keep mLive current, so LiveCount needs no scan.
 */
#include "framework/UIParticleSystem.h"

#include "engine/core/AnimationRate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Time.h"
#include "engine/media/Sprite.h"

engine::Texture* UIParticleSystem::MainTexture() { return sprite && sprite->texture ? sprite->texture.get() : nullptr; }

void UIParticleSystem::Update()
{
    float dt = static_cast<float>(engine::Time::deltaTime);
    if (dt <= 0)
        return;
    float step = 0;
    if (!engine::AnimationRate::Due(mGathered, dt, step))
        return;
    Step(step);
    SetVerticesDirty();
}

void UIParticleSystem::Prewarm(float seconds)
{
    constexpr float frame = 1.0f / 60;
    // The last step is cut to what remains: 0.04 s runs as 1/60, 1/60 and about 0.0067.
    for (float done = 0; done < seconds; done += frame)
        Step(std::min(frame, seconds - done));
    SetVerticesDirty();
}

void UIParticleSystem::Clear()
{
    // The random generator is not rewound, so particles born after a Clear continue its sequence.
    mParticles.clear();
    mLive = 0;
    mToSpawn = 0;
    SetVerticesDirty();
}

void UIParticleSystem::Step(float dt)
{
    for (auto& p : mParticles) {
        if (!p.alive)
            continue;
        p.age += dt;
        p.position = p.position + p.velocity * dt;
        if (p.age >= lifetime) {
            p.alive = false;
            --mLive;
        }
    }
    // Free slots at the end are given up.
    while (!mParticles.empty() && !mParticles.back().alive)
        mParticles.pop_back();
    if (!playing)
        return;
    // Fractions carry over between steps: 12 per second over 1/60 s adds 0.2, so a particle is
    // born about every fifth step. With the default values the cap below is 12 × 4 = 48 births.
    mToSpawn += ratePerSecond * dt;
    std::uniform_real_distribution<float> across(-0.5f, 0.5f);
    std::uniform_real_distribution<float> spread(-velocitySpread, velocitySpread);
    // A long pause must not release a burst of particles at once.
    mToSpawn = std::min(mToSpawn, ratePerSecond * lifetime);
    while (mToSpawn >= 1) {
        mToSpawn -= 1;
        Particle p;
        p.position = { across(mRandom) * shapeScale.x, 0 };
        // With the defaults x lies within ±30 and y between -129 and -111. The braces evaluate
        // left to right, so x takes its random draw before y; swapping them changes what a seed
        // produces.
        p.velocity = { velocity.x + spread(mRandom), velocity.y + spread(mRandom) * 0.3f };
        // Drawn only when used, so effects without them keep their sequence.
        if (sizeSpread > 0)
            p.scale = std::max(0.05f, 1 + across(mRandom) * 2 * sizeSpread);
        if (swayAmplitude != 0)
            p.phase = (across(mRandom) + 0.5f) * 2 * std::numbers::pi_v<float>;
        auto free = std::find_if(mParticles.begin(), mParticles.end(), [](const Particle& q) { return !q.alive; });
        if (free != mParticles.end())
            *free = p;
        else
            mParticles.push_back(p);
        ++mLive;
    }
}

// The swing is added only here and never stored in the position, so it cannot build up from step
// to step. At a frequency of 0.5 one full swing takes 2 s.
engine::Vec2 UIParticleSystem::DrawnAt(const Particle& p) const
{
    if (swayAmplitude == 0)
        return p.position;
    float angle = p.phase + p.age * swayFrequency * 2 * std::numbers::pi_v<float>;
    return { p.position.x + swayAmplitude * std::sin(angle), p.position.y };
}

std::vector<engine::Vec2> UIParticleSystem::Positions() const
{
    std::vector<engine::Vec2> out;
    out.reserve(mParticles.size());
    for (auto& p : mParticles)
        if (p.alive)
            out.push_back(DrawnAt(p));
    return out;
}

void UIParticleSystem::OnPopulateMesh(engine::UIMesh& mesh)
{
    engine::Color base = GetColor();
    for (auto& p : mParticles) {
        if (!p.alive) {
            // An empty quad keeps the slot's place in the mesh.
            engine::Vec2 at = DrawnAt(p);
            mesh.AddQuad(at, at, engine::Color32 { 0, 0, 0, 0 });
            continue;
        }
        // With a lifetime of 4, age 0.4 gives life 0.1 and alpha 0.5, and age 3 gives life 0.75
        // and again alpha 0.5. A lifetime of zero counts as fully lived, which gives alpha 0.
        float life = lifetime > 0 ? p.age / lifetime : 1;
        // Fade in over the first fifth of the life and out over the last half.
        float alpha = std::min({ 1.0f, life * 5, (1 - life) * 2 });
        // Shortening lifetime while particles live can push life past 1 and alpha below 0, hence
        // the floor.
        engine::Color32 c = engine::Color32::From(base.WithAlpha(base.a * std::max(0.0f, alpha)));
        engine::Vec2 at = DrawnAt(p);
        float width = size * p.scale;
        float speed = p.velocity.Length();
        // A motionless streak has no direction, and the division by speed below would fail, so it
        // is drawn as a square.
        if (shape != eParticleShape::Streak || speed <= 0) {
            engine::Vec2 half { width / 2, width / 2 };
            mesh.AddQuad(at - half, at + half, c);
            continue;
        }
        // A thin quad from the tail to the head along the motion; the
        // picture's top (v 0) is the tail, its bottom the head.
        engine::Vec2 dir = p.velocity / speed;
        // The direction turned by a quarter: falling straight down, (0, -1), at width 12 gives (6,
        // 0).
        engine::Vec2 side { -dir.y * width / 2, dir.x * width / 2 };
        engine::Vec2 tail = at - dir * (streakLength * p.scale);
        int first = static_cast<int>(mesh.vertices.size());
        mesh.vertices.push_back({ tail - side, c, { 0, 0 } });
        mesh.vertices.push_back({ tail + side, c, { 1, 0 } });
        mesh.vertices.push_back({ at + side, c, { 1, 1 } });
        mesh.vertices.push_back({ at - side, c, { 0, 1 } });
        for (int i : { 0, 1, 2, 0, 2, 3 })
            mesh.indices.push_back(first + i);
    }
}
