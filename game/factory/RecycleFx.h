#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace engine {
class ParticleSystem;
}

namespace game {

// A one-shot particle effect from the pool (a level-up burst, a porter's dizziness): it plays
// whenever it is shown and goes back to the pool after the delay its spawner asks for.
class RecycleFx : public engine::Component {
public:
    std::vector<engine::ParticleSystem*> particleSystems;
    float time = 0.0f;

    void OnEnable() override;
    void Start() override;

    // The spawner has just taken the effect from the pool and placed it; it leaves `t` seconds
    // later.
    void OnceDemo(float t);
    void RecycleDemo();

    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

private:
    void PlayAll();
};

} // namespace game
