#include "framework/UIParticleSystem.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/media/Sprite.h"

engine::Texture* UIParticleSystem::MainTexture() { return sprite && sprite->texture ? sprite->texture.get() : nullptr; }

void UIParticleSystem::Update()
{
    float dt = static_cast<float>(engine::Time::deltaTime);
    if (dt <= 0)
        return;
    for (auto& p : mParticles) {
        p.age += dt;
        p.position = p.position + p.velocity * dt;
    }
    std::erase_if(mParticles, [this](const Particle& p) { return p.age >= lifetime; });
    if (playing) {
        mToSpawn += ratePerSecond * dt;
        std::uniform_real_distribution<float> across(-0.5f, 0.5f);
        std::uniform_real_distribution<float> spread(-velocitySpread, velocitySpread);
        // A long pause must not release a burst of particles at once.
        mToSpawn = std::min(mToSpawn, ratePerSecond * lifetime);
        while (mToSpawn >= 1) {
            mToSpawn -= 1;
            Particle p;
            p.position = { across(mRandom) * shapeScale.x, 0 };
            p.velocity = { velocity.x + spread(mRandom), velocity.y + spread(mRandom) * 0.3f };
            mParticles.push_back(p);
        }
    }
    SetVerticesDirty();
}

void UIParticleSystem::OnPopulateMesh(engine::UIMesh& mesh)
{
    engine::Color base = GetColor();
    for (auto& p : mParticles) {
        float life = lifetime > 0 ? p.age / lifetime : 1;
        // Fade in over the first fifth of the life and out over the last half.
        float alpha = std::min({ 1.0f, life * 5, (1 - life) * 2 });
        engine::Color c = base.WithAlpha(base.a * std::max(0.0f, alpha));
        engine::Vec2 half { size / 2, size / 2 };
        mesh.AddQuad(p.position - half, p.position + half, engine::Color32::From(c));
    }
}
