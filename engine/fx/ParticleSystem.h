#pragma once

#include "engine/core/Component.h"
#include "engine/core/EngineModule.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class ParticleSystems;

// One live particle, in world space, as the renderer draws it.
struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    glm::vec4 color{1.0f};
};

// A small particle effect (smoke, sparks, a sleeping worker's stars, a level-up burst). While it
// plays it emits from its object's position: `burstCount` particles at the start of every
// cycle of `duration` seconds and `emissionRate` a second in between, each flying out at
// `startSpeed` within `spread` degrees of the object's up direction, falling with `gravity`, and
// growing from `startSize` to `endSize` and turning from `startColor` to `endColor` over its
// lifetime. Particles live in world space: they stay where they were thrown when the object
// moves on. Stepped at the animator stage of every frame, in scaled time.
//
// Play starts a cycle (a looping effect repeats them, another stops emitting after one);
// Stop stops emitting and lets the live particles finish; Clear removes the live particles.
// Play, Stop and Clear also reach the effects on the object's active children, as an effect
// made of several parts expects. isPlaying stays true until the last particle of a stopped or
// finished effect has died. The burst of a Play is thrown at the next step, from wherever the
// object stands then, so a pooled effect that plays as it is taken out and is placed right
// after throws it at its new place.
//
// Every Play restarts the effect's own random sequence from `randomSeed`, so an effect looks the
// same each time and runs do not depend on how often effects played; it never draws from the
// game's random numbers. Deactivating the object stops and clears the effect; with
// `playOnAwake` it plays again each time the object becomes active.
class ParticleSystem : public Component {
public:
    float duration = 5.0f;
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 1.0f;
    float startSpeed = 1.0f;
    float startSize = 0.2f;
    float endSize = 0.2f;
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f};
    float emissionRate = 10.0f; // particles per second
    int burstCount = 0;         // at the start of each cycle
    float spread = 25.0f;       // degrees off the object's up direction
    float gravity = 0.0f;       // units per second squared, pulling down
    int maxParticles = 1000;
    uint32_t randomSeed = 1;

    ~ParticleSystem() override;
    void OnEnable() final;
    void OnDisable() final;
    void OnDestroy() final;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    void Clear(bool withChildren = true);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    // Seconds into the current cycle.
    float time() const { return static_cast<float>(time_); }
    const std::vector<Particle>& particles() const { return particles_; }
    size_t particleCount() const { return particles_.size(); }

    // Moves the effect on by `dt` seconds; the effects' stage calls it with scaled time.
    void Simulate(float dt);

    std::string TypeName() const override { return "ParticleSystem"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

private:
    friend class ParticleSystems;

    void PlayOwn();
    void StopOwn();
    void ClearOwn();
    void Emit(int count);
    // How many particles the effect can have alive at once, as far as its settings tell.
    size_t MostAlive() const;
    float NextRandom(); // [0, 1)

    std::vector<Particle> particles_;
    double time_ = 0.0;
    double owed_ = 0.0; // fraction of a particle the emission rate has built up
    uint64_t rng_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    bool burstDue_ = false;
    ParticleSystems* system_ = nullptr;
};

// The particle effects of one engine, stepped in creation order at its animator stage.
class ParticleSystems {
public:
    explicit ParticleSystems(Engine& engine);
    static void Install(Engine& engine, const std::shared_ptr<ParticleSystems>& self);
    static ParticleSystems& Of(Engine& engine);

    void Step();
    const std::vector<ParticleSystem*>& systems() const { return list_.items(); }

private:
    friend class ParticleSystem;
    void Add(ParticleSystem* p);
    void Remove(ParticleSystem* p);

    Engine* engine_;
    SequencedList<ParticleSystem> list_;
    std::vector<ParticleSystem*> stepping_;
};

} // namespace engine
