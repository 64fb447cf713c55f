// The UI particle effect: streaks along the motion for rain, sway for snow,
// and prewarming and clearing for weather switched on and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "framework/UIParticleSystem.h"
#include "tests/framework/PanelTest.h"

namespace {

using engine::Node;

class UIParticleSystemTest : public paneltest::PanelTest {
protected:
    UIParticleSystem* Make()
    {
        auto* ps = Node::Create("Fx", canvasNode)->AddComponent<UIParticleSystem>();
        ps->SetSeed(7);
        return ps;
    }
};

TEST_F(UIParticleSystemTest, PrewarmFillsThePathAndClearEmptiesIt)
{
    auto* ps = Make();
    ps->ratePerSecond = 50;
    ps->lifetime = 2;
    ps->velocity = { 0, -500 };
    ps->velocitySpread = 0;
    ps->Prewarm(3);
    // Spawned over the last two seconds: strewn from the emitter down to about 1000 units below it.
    EXPECT_NEAR(static_cast<double>(ps->LiveCount()), 100.0, 2.0);
    auto positions = ps->Positions();
    auto [low, high] = std::minmax_element(positions.begin(), positions.end(), [](auto a, auto b) { return a.y < b.y; });
    EXPECT_LT(low->y, -900);
    EXPECT_GT(high->y, -100);
    ps->Clear();
    EXPECT_EQ(ps->LiveCount(), 0u);
    EXPECT_TRUE(ps->GetMesh().Empty());
}

TEST_F(UIParticleSystemTest, StreaksLieAlongTheMotion)
{
    auto* ps = Make();
    ps->shape = eParticleShape::Streak;
    ps->velocity = { -300, -400 }; // direction (-0.6, -0.8)
    ps->velocitySpread = 0;
    ps->size = 4;
    ps->streakLength = 50;
    ps->Prewarm(1);
    ASSERT_GT(ps->LiveCount(), 0u);
    const auto& mesh = ps->GetMesh();
    ASSERT_EQ(mesh.vertices.size(), ps->LiveCount() * 4);
    for (size_t i = 0; i < mesh.vertices.size(); i += 4) {
        engine::Vec2 tailMid = (mesh.vertices[i].position + mesh.vertices[i + 1].position) * 0.5f;
        engine::Vec2 headMid = (mesh.vertices[i + 2].position + mesh.vertices[i + 3].position) * 0.5f;
        engine::Vec2 along = headMid - tailMid;
        EXPECT_NEAR(along.Length(), 50, 0.01);
        EXPECT_NEAR(along.x / along.Length(), -0.6, 1e-4);
        EXPECT_NEAR((mesh.vertices[i + 1].position - mesh.vertices[i].position).Length(), 4, 0.01) << "width across";
    }
}

TEST_F(UIParticleSystemTest, SnowSwaysAroundItsFall)
{
    auto* ps = Make();
    ps->ratePerSecond = 1;
    ps->lifetime = 10;
    ps->velocity = { 0, -100 };
    ps->velocitySpread = 0;
    ps->shapeScale = { 0, 1, 1 }; // every flake starts at x 0
    ps->swayAmplitude = 30;
    ps->swayFrequency = 0.5f;
    ps->Prewarm(1.01f);
    ASSERT_EQ(ps->LiveCount(), 1u);
    float leftmost = 0, rightmost = 0;
    for (int i = 0; i < 40; ++i) {
        RunFor(0.05);
        float x = ps->Positions().front().x;
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
        EXPECT_LE(std::abs(x), 30.001f);
    }
    EXPECT_GT(rightmost - leftmost, 40) << "a two-second swing covers most of its width";
}

// Each particle keeps its quad's place in the mesh from birth to death, so
// a frame's mesh differs from the last only where particles are: a quad
// either moved on by its particle's step or went clear, and a clear slot
// lights up again only for a newborn particle.
TEST_F(UIParticleSystemTest, ParticlesKeepTheirQuadsPlaceForTheirWholeLife)
{
    auto* ps = Make();
    ps->ratePerSecond = 20;
    ps->lifetime = 0.5f;
    ps->velocity = { 0, -300 };
    ps->velocitySpread = 0;
    ps->Prewarm(1);
    for (int frame = 0; frame < 30; ++frame) {
        auto before = ps->GetMesh().vertices;
        RunFor(1.0 / 30);
        const auto& after = ps->GetMesh().vertices;
        size_t drawn = 0;
        for (size_t q = 0; q + 3 < after.size(); q += 4)
            drawn += after[q].color.a > 0 || after[q + 2].color.a > 0;
        // A newborn fades in from clear; a free slot stays clear.
        EXPECT_LE(drawn, ps->LiveCount());
        EXPECT_GE(after.size() / 4, ps->LiveCount());
        for (size_t q = 0; q + 3 < std::min(before.size(), after.size()); q += 4) {
            bool was = before[q].color.a > 0 || before[q + 2].color.a > 0;
            bool is = after[q].color.a > 0 || after[q + 2].color.a > 0;
            if (!was || !is)
                continue;
            float dy = after[q].position.y - before[q].position.y, dx = after[q].position.x - before[q].position.x;
            // Moved on by its own step (a newborn in the same slot starts at the emitter, far above).
            if (std::abs(dy) < 50) {
                EXPECT_NEAR(dx, 0, 1e-3) << "quad " << q / 4;
                EXPECT_LT(dy, 0) << "quad " << q / 4;
            }
        }
    }
}

} // namespace
