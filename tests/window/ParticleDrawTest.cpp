/*
 * Steps an engine holding just a camera and a default particle effect until something is emitted,
 * then checks the collected draw lists account for each live particle.
 */
#include "app/render/DrawLists.h"

#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"

#include <gtest/gtest.h>

// Live particles join the world pass as small unlit balls at their own size and colour.
TEST(ParticleDrawTest, LiveParticlesAreDrawnAsUnlitBalls) {
    engine::Engine engine;
    engine::GameObject* eye = engine::GameObject::Create("eye");
    eye->transform().SetLocalPosition({0, 0, -10});
    eye->AddComponent<engine::Camera>();
    engine::GameObject* fx = engine::GameObject::Create("fx");
    auto* ps = fx->AddComponent<engine::ParticleSystem>();
    ps->Play();
    // Stops at the first live particle, giving up after 20 steps, a third of a second.
    for (int i = 0; i < 20 && ps->particles().empty(); ++i)
        engine.Step(1.0f / 60);
    ASSERT_FALSE(ps->particles().empty()) << "the default effect emits";
    const app::WorldView view = app::CollectWorld({540, 960});
    size_t balls = 0;
    for (auto* list : {&view.opaque, &view.transparent})
        for (auto& s : *list)
            balls += s.unlit && s.mesh == engine::MeshRenderer::Mesh::Sphere;
    // Particles counted as out of sight are in neither list: 3 live with 1 out of sight must give
    // 2 balls.
    EXPECT_EQ(balls + static_cast<size_t>(view.outOfSight), ps->particles().size());
}
