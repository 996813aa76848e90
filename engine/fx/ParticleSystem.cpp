/*
 * Simulates particle effects and keeps the list of those stepped each frame. Enabling an effect
 * enters it in its engine's list, and disabling takes it out. Playing only sets flags and resets
 * the clock and random state; particles are thrown in Simulate, which Step calls with the frame's
 * delta time. Simulate ages, moves and drops the live particles before it emits new ones, so a new
 * particle is first seen at age 0, where it was thrown.
 */
#include "engine/fx/ParticleSystem.h"

#include "engine/assets/JsonValues.h"
#include "engine/core/Engine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
// A looping effect with a tiny cycle and a huge frame would otherwise spin here; past this many
// cycles in one step the rest are skipped.
constexpr int kMostCyclesPerStep = 1000;

// Goes depth first through everything under `go`, but not `go` itself. An inactive or destroyed
// child ends the descent there, so active objects below it are not reached either.
template <class F> void ForEffectsBelow(GameObject* go, F&& f) {
    for (size_t i = 0; i < go->children().size(); ++i) {
        GameObject* child = go->children()[i].get();
        if (!child->activeSelf() || child->destroyed())
            continue;
        for (ParticleSystem* p : child->GetComponents<ParticleSystem>())
            f(p);
        ForEffectsBelow(child, f);
    }
}

} // namespace

// Remove clears system_, so whichever of OnDisable, OnDestroy and this comes first does the work
// and the others do nothing. The list finds its entry by sequence number, which the base class
// must still be there to give.
ParticleSystem::~ParticleSystem() {
    if (system_)
        system_->Remove(this);
}

void ParticleSystem::OnEnable() {
    ParticleSystems::Of(Engine::Current()).Add(this);
    if (playOnAwake)
        PlayOwn();
}

void ParticleSystem::OnDisable() {
    playing_ = emitting_ = burstDue_ = false;
    particles_.clear();
    if (system_)
        system_->Remove(this);
}

void ParticleSystem::OnDestroy() {
    if (system_)
        system_->Remove(this);
}

void ParticleSystem::Play(bool withChildren) {
    PlayOwn();
    if (withChildren && gameObject())
        ForEffectsBelow(gameObject(), [](ParticleSystem* p) { p->PlayOwn(); });
}

void ParticleSystem::Stop(bool withChildren) {
    StopOwn();
    if (withChildren && gameObject())
        ForEffectsBelow(gameObject(), [](ParticleSystem* p) { p->StopOwn(); });
}

void ParticleSystem::Clear(bool withChildren) {
    ClearOwn();
    if (withChildren && gameObject())
        ForEffectsBelow(gameObject(), [](ParticleSystem* p) { p->ClearOwn(); });
}

// An effect still emitting is left alone, so a second Play does not restart it. One that was
// stopped begins a new cycle while its older particles live on.
void ParticleSystem::PlayOwn() {
    // An inactive effect cannot play; it plays on activation when it plays on awake.
    if (!isActiveAndEnabled() || emitting_)
        return;
    playing_ = emitting_ = burstDue_ = true;
    time_ = 0.0;
    owed_ = 0.0;
    rng_ = static_cast<uint64_t>(randomSeed) * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
}

// Dropping burstDue_ means that a Stop after a Play, with no step in between, throws nothing.
void ParticleSystem::StopOwn() {
    emitting_ = burstDue_ = false;
    if (particles_.empty())
        playing_ = false;
}

void ParticleSystem::ClearOwn() {
    particles_.clear();
    if (!emitting_)
        playing_ = false;
}

float ParticleSystem::NextRandom() {
    // splitmix64
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216, just
    // below 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1u << 24);
}

void ParticleSystem::Emit(int count) {
    if (count <= 0)
        return;
    const Transform& t = transform();
    const glm::vec3 origin = t.position();
    const glm::quat rotation = t.rotation();
    // Drawing the cosine evenly, not the angle, is what spreads directions evenly over the cap. A
    // spread of 60 gives 0.5 here, so cosTheta falls between 0.5 and 1; a spread of 180 covers the
    // whole sphere.
    const float cosSpread = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        // Evenly over the cone's cap around the object's up direction.
        const float cosTheta = 1.0f - NextRandom() * (1.0f - cosSpread);
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = 2.0f * kPi * NextRandom();
        const glm::vec3 local{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
        Particle p;
        p.position = origin;
        p.velocity = rotation * local * startSpeed;
        p.lifetime = startLifetime;
        p.size = startSize;
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (!playing_)
        return;
    dt = std::max(dt, 0.0f);

    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity changes before position: from rest, with gravity 10 and dt 0.1, velocity.y
        // becomes -1 and the particle drops 0.1 in this same step.
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        const float u = p.lifetime > 0.0f ? std::min(p.age / p.lifetime, 1.0f) : 1.0f;
        p.size = startSize + (endSize - startSize) * u;
        p.color = glm::mix(startColor, endColor, u);
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());

    if (emitting_) {
        if (burstDue_) {
            burstDue_ = false;
            Emit(burstCount);
        }
        const double cycle = duration > 0.0f ? static_cast<double>(duration) : 0.0;
        const double end = time_ + static_cast<double>(dt);
        // A one-off effect emits only up to the end of its cycle.
        const double emitting = loop || end < cycle ? dt : std::max(0.0, cycle - time_);
        // At 10 a second and a dt of 0.25, 2.5 particles are due: 2 are emitted and 0.5 stays
        // owed, so the next step emits 3.
        owed_ += static_cast<double>(std::max(emissionRate, 0.0f)) * emitting;
        const double whole = std::floor(owed_);
        owed_ -= whole;
        // Capped before the cast, as a high rate over a long step could exceed an int.
        Emit(static_cast<int>(std::min(whole, static_cast<double>(maxParticles))));
        time_ = end;
        int cycles = 0;
        // A looping effect with duration 1 and time_ at 2.5 begins two cycles, each with its
        // burst, and ends at 0.5. A zero duration has to stop emitting here, since subtracting it
        // would never end the loop.
        while (emitting_ && time_ >= cycle) {
            if (!loop || cycle <= 0.0) {
                emitting_ = false;
                time_ = cycle;
            } else if (++cycles > kMostCyclesPerStep) {
                time_ = std::fmod(time_, cycle);
            } else {
                time_ -= cycle;
                Emit(burstCount); // the next cycle begins
            }
        }
    }
    if (!emitting_ && particles_.empty())
        playing_ = false;
}

void ParticleSystem::Load(const nlohmann::json& v) {
    // Seconds, units, units a second and particles: an effect is a short puff near its object,
    // and what it holds at once is bounded.
    duration = ReadNumber(v, "duration", duration, 0.001f, 3600.0f);
    loop = v.value("loop", loop);
    playOnAwake = v.value("playOnAwake", playOnAwake);
    startLifetime = ReadNumber(v, "startLifetime", startLifetime, 0.001f, 600.0f);
    startSpeed = ReadNumber(v, "startSpeed", startSpeed, -100.0f, 100.0f);
    startSize = ReadNumber(v, "startSize", startSize, 0.0f, 100.0f);
    // When only startSize is given, endSize follows its new value and the size stays constant over
    // a lifetime. This needs startSize to be read first; the colours work the same way.
    endSize = ReadNumber(v, "endSize", v.contains("startSize") ? startSize : endSize, 0.0f, 100.0f);
    startColor = ReadColor(v, "startColor", startColor);
    endColor = ReadColor(v, "endColor", v.contains("startColor") ? startColor : endColor);
    emissionRate = ReadNumber(v, "emissionRate", emissionRate, 0.0f, 10000.0f);
    burstCount = ReadWhole(v, "burstCount", burstCount, 0, 10000);
    spread = ReadNumber(v, "spread", spread, 0.0f, 180.0f); // degrees off straight up
    gravity = ReadNumber(v, "gravity", gravity, -100.0f, 100.0f);
    maxParticles = ReadWhole(v, "maxParticles", maxParticles, 0, 100000);
    randomSeed = static_cast<uint32_t>(
        ReadWhole(v, "randomSeed", static_cast<int>(randomSeed), 0, 2147483647));
    particles_.reserve(MostAlive());
}

// Sizes the storage reserved by Load; the limit itself is kept in Emit. The default settings give
// 0 * 2 for bursts, 13 for the rate (10 * 1.25 rounded up) and 1 more, so 14.
size_t ParticleSystem::MostAlive() const {
    // The bursts of the cycles a particle outlives, what the rate emits over a lifetime (and a
    // slow frame), and one for rounding; never more than the effect may hold.
    const double lifetime = std::max(startLifetime, 0.0f);
    const double cycles =
        loop && duration > 0.0f ? std::ceil(lifetime / static_cast<double>(duration)) + 1.0 : 1.0;
    const double most = std::max(burstCount, 0) * cycles +
                        std::ceil(std::max(emissionRate, 0.0f) * (lifetime + 0.25)) + 1.0;
    return static_cast<size_t>(std::min(most, static_cast<double>(std::max(maxParticles, 0))));
}

void ParticleSystem::Dump(nlohmann::json& out) const {
    out["isPlaying"] = playing_;
    out["isEmitting"] = emitting_;
    out["particleCount"] = particles_.size();
    out["time"] = time();
}

// The engine's effects.

void ParticleSystems::Install(Engine& engine, const std::shared_ptr<ParticleSystems>& self) {
    engine.AddStageHook(Engine::Stage::Animators, [self] { self->Step(); });
}

ParticleSystems& ParticleSystems::Of(Engine& engine) {
    return ModuleOf<ParticleSystems>(engine);
}

void ParticleSystems::Add(ParticleSystem* p) {
    p->system_ = this;
    list_.Add(p);
}

void ParticleSystems::Remove(ParticleSystem* p) {
    if (p->system_ != this)
        return;
    p->system_ = nullptr;
    list_.Remove(p);
}

// Room for every effect a full world has switched on at once.
constexpr size_t kEffectsAhead = 256;

ParticleSystems::ParticleSystems(Engine& engine) : engine_(&engine) {
    list_.Reserve(kEffectsAhead);
    stepping_.reserve(kEffectsAhead);
}

void ParticleSystems::Step() {
    // The loop runs over a copy, so a change to list_ cannot upset it, and an effect added
    // meanwhile waits for the next step. Assigning to the kept vector reuses its storage.
    stepping_ = list_.items();
    const float dt = engine_->time().deltaTime;
    for (ParticleSystem* p : stepping_)
        if (p->system_ == this)
            p->Simulate(dt);
}

} // namespace engine
