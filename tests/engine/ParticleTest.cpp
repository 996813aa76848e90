/*
 * Steps a real Engine by fixed times and checks what a ParticleSystem reports: how many particles
 * live, where they are, and whether it still emits or plays. Effects are loaded from JSON values,
 * mostly variations of one short puff, so the expected counts follow from burst, rate, lifetime
 * and elapsed time. Playing outlasts emitting, as an effect counts as playing while particles are
 * alive. The later tests cover child effects, deactivation, time scale, the particle limit and the
 * refusal of bad values.
 */
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

using namespace engine;
using json = nlohmann::json;

namespace {

// An eighth of a second is exact in binary, so eight frames add up to exactly 1 s and a rate of 16
// gives exactly 2 particles a frame.
constexpr float kDt = 0.125f;

struct ParticleTest : ::testing::Test {
    Engine engine;

    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i)
            engine.Step(dt);
    }
    // An effect made from template values, on a new object (inactive until the caller says).
    ParticleSystem* Effect(const json& values, const std::string& name = "fx",
                           GameObject* parent = nullptr, glm::vec3 pos = glm::vec3(0.0f)) {
        // The position and the values are set before the component is added, because an effect
        // with playOnAwake is expected to be playing as soon as this returns. The object takes
        // ownership of the component, and the raw pointer handed back is good for as long as the
        // object lives.
        GameObject* go = GameObject::Create(name, parent);
        go->transform().SetLocalPosition(pos);
        auto p = std::make_unique<ParticleSystem>();
        p->Load(values);
        return static_cast<ParticleSystem*>(go->AddComponent(std::move(p)));
    }
};

// A one-off puff: 8 at once, then 16 a second for 1 s; each lives 0.5 s.
const json kPuff = {{"duration", 1},   {"loop", false},      {"playOnAwake", false},
                    {"burstCount", 8}, {"emissionRate", 16}, {"startLifetime", 0.5},
                    {"startSpeed", 2}, {"spread", 30}};

TEST_F(ParticleTest, PlaysOnAwakeOrWaitsForPlay) {
    json awake = kPuff;
    awake["playOnAwake"] = true;
    EXPECT_TRUE(Effect(awake)->isPlaying());
    ParticleSystem* later = Effect(kPuff);
    EXPECT_FALSE(later->isPlaying());
    Frames(2);
    EXPECT_EQ(later->particleCount(), 0u);
    later->Play();
    EXPECT_TRUE(later->isPlaying());
}

TEST_F(ParticleTest, AOneOffEffectEmitsForItsDurationAndPlaysUntilItsLastParticleDies) {
    ParticleSystem* fx = Effect(kPuff);
    fx->Play();
    Frames(1);
    EXPECT_EQ(fx->particleCount(), 8u + 2u) << "the burst and an eighth of a second's flow";
    // Eight frames make 1 s, the whole duration. With a life of 0.5 s, the burst and the early
    // flow are gone and 16 * 0.5 = 8 remain.
    Frames(7); // to the end of the cycle
    EXPECT_FALSE(fx->isEmitting());
    EXPECT_TRUE(fx->isPlaying()) << "particles are still alive";
    EXPECT_EQ(fx->particleCount(), 8u) << "the last half second's flow";
    // Four frames are one full lifetime, so even the particles born in the last emitting frame
    // reach 0.5 s. A particle whose age equals its lifetime counts as dead.
    Frames(4);
    EXPECT_EQ(fx->particleCount(), 0u);
    EXPECT_FALSE(fx->isPlaying());
}

TEST_F(ParticleTest, StopLetsTheLiveParticlesFinish) {
    ParticleSystem* fx = Effect(kPuff);
    fx->Play();
    Frames(2);
    const size_t alive = fx->particleCount();
    fx->Stop();
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_FALSE(fx->isEmitting());
    Frames(1);
    EXPECT_LE(fx->particleCount(), alive) << "nothing new";
    // Five frames since Stop make 0.625 s, longer than the 0.5 s any particle can live.
    Frames(4);
    EXPECT_FALSE(fx->isPlaying());

    fx->Play();
    fx->Stop(); // before its first step: the burst never comes
    Frames(1);
    EXPECT_EQ(fx->particleCount(), 0u);
    EXPECT_FALSE(fx->isPlaying());
}

TEST_F(ParticleTest, ClearRemovesTheLiveParticlesAndALoopGoesOn) {
    json looping = kPuff;
    looping["loop"] = true;
    ParticleSystem* fx = Effect(looping);
    fx->Play();
    Frames(2);
    fx->Clear();
    EXPECT_EQ(fx->particleCount(), 0u);
    EXPECT_TRUE(fx->isPlaying());
    // The cycle is only 0.375 s old, so this frame adds the flow of 16 * 0.125 = 2 and no burst,
    // which belongs to the start of a cycle. Clear must not set the cycle back.
    Frames(1);
    EXPECT_EQ(fx->particleCount(), 2u);

    // Stop ends the emission and Clear removes what still lives, so together they end the effect
    // at once, without another frame.
    fx->Stop();
    fx->Clear();
    EXPECT_FALSE(fx->isPlaying());
}

TEST_F(ParticleTest, ALoopBurstsAtTheStartOfEveryCycleEvenInOneLongFrame) {
    // No flow and a life of 100 s, so the count is simply five times the number of cycles started.
    json bursts = {{"duration", 0.5}, {"loop", true},      {"playOnAwake", false},
                   {"burstCount", 5}, {"emissionRate", 0}, {"startLifetime", 100}};
    ParticleSystem* fx = Effect(bursts);
    fx->Play();
    Frames(1);
    EXPECT_EQ(fx->particleCount(), 5u);
    // The time run is 0.125 + 1.6 = 1.725 s. Cycles start at 0, 0.5, 1 and 1.5, giving 4 * 5 = 20
    // particles, and 1.725 - 1.5 = 0.225 s of the fourth has passed.
    Frames(1, 1.6f); // passes the starts of three more cycles
    EXPECT_EQ(fx->particleCount(), 20u);
    EXPECT_NEAR(fx->time(), 0.225f, 1e-5);
}

TEST_F(ParticleTest, DurationOfAOneOffEffectIsKeptInALongFrame) {
    ParticleSystem* fx = Effect(kPuff);
    fx->Play();
    // One step of 3 s against a duration of 1 s: the flow is cut at the duration and the clock
    // stays there. The 24 particles are still counted although they live 0.5 s, so those born in a
    // step are not aged away by that same step.
    Frames(1, 3.0f);
    EXPECT_FALSE(fx->isEmitting());
    EXPECT_EQ(fx->time(), 1.0f);
    EXPECT_EQ(fx->particleCount(), 8u + 16u) << "a second's flow, not three";
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameParticlesEveryTime) {
    // Builds a fresh effect for each run, with the seed as the one difference, and returns the
    // positions after three frames. The object is then switched off so that its effect does not
    // run on beside the next one.
    auto run = [this](uint32_t seed) {
        json v = kPuff;
        v["randomSeed"] = seed;
        v["gravity"] = 9.8;
        ParticleSystem* fx = Effect(v);
        fx->Play();
        Frames(3);
        std::vector<glm::vec3> out;
        for (const Particle& p : fx->particles())
            out.push_back(p.position);
        fx->gameObject()->SetActive(false);
        return out;
    };
    const auto first = run(7);
    // Two empty lists would be equal and prove nothing.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST_F(ParticleTest, EveryPlayRepeatsTheSamePattern) {
    ParticleSystem* fx = Effect(kPuff);
    auto positions = [fx] {
        std::vector<glm::vec3> out;
        for (const Particle& p : fx->particles())
            out.push_back(p.position);
        return out;
    };
    fx->Play();
    Frames(2);
    const auto first = positions();
    // 20 frames are 2.5 s, well past the 1 s of emission and the 0.5 s of life, so the second Play
    // starts from an effect that has ended.
    Frames(20);
    ASSERT_FALSE(fx->isPlaying());
    fx->Play();
    Frames(2);
    EXPECT_EQ(positions(), first);
}

TEST_F(ParticleTest, ParticlesFlyUpWithinTheSpreadFallAndChangeOverTheirLives) {
    json v = {{"duration", 1},           {"loop", false},     {"playOnAwake", false},
              {"burstCount", 50},        {"emissionRate", 0}, {"startLifetime", 1},
              {"startSpeed", 4},         {"spread", 20},      {"gravity", 8},
              {"startSize", 1},          {"endSize", 3},      {"startColor", {1, 0, 0, 1}},
              {"endColor", {0, 0, 1, 0}}};
    ParticleSystem* fx = Effect(v, "fx", nullptr, {5, 1, 5});
    fx->Play();
    Frames(1);
    for (const Particle& p : fx->particles()) {
        // The y part of a unit vector is the cosine of its angle from straight up, so acos gives
        // how far the throw leans, to be held against the spread of 20 degrees.
        const float off = glm::degrees(std::acos(glm::normalize(p.velocity).y));
        EXPECT_LE(off, 20.0f + 1e-3f);
        EXPECT_EQ(p.position, glm::vec3(5, 1, 5)) << "thrown from the object";
    }
    // The first frame left them at age 0, so four more make 0.5 s of a 1 s life. Halfway, the size
    // is 1 + (3 - 1) * 0.5 = 2, and red and alpha have both gone from 1 to 0.5.
    Frames(4); // half their lives
    for (const Particle& p : fx->particles()) {
        EXPECT_NEAR(p.size, 2.0f, 1e-5);
        EXPECT_NEAR(p.color.r, 0.5f, 1e-5);
        EXPECT_NEAR(p.color.a, 0.5f, 1e-5);
        EXPECT_LT(p.velocity.y, 4.0f * 0.95f) << "gravity slows the climb";
    }
}

TEST_F(ParticleTest, TheBurstIsThrownFromWhereTheObjectIsAtTheNextStep) {
    json awake = kPuff;
    awake["playOnAwake"] = true;
    GameObject* go = GameObject::Create("pooled");
    // Inactive before the component is added, so that playOnAwake waits for the activation below.
    // Play then happens at the origin, and the burst must take its position from the next step.
    go->SetActive(false);
    auto p = std::make_unique<ParticleSystem>();
    p->Load(awake);
    auto* fx = static_cast<ParticleSystem*>(go->AddComponent(std::move(p)));
    go->SetActive(true);                         // taken out of the pool: plays on awake
    go->transform().SetLocalPosition({0, 1, 3}); // then placed
    Frames(1);
    ASSERT_FALSE(fx->particles().empty());
    EXPECT_EQ(fx->particles().front().position, glm::vec3(0, 1, 3));
}

TEST_F(ParticleTest, ParticlesStayInTheWorldWhenTheObjectMoves) {
    // With a start speed of 0 the single particle has no motion of its own, so a changed position
    // could come only from following the object.
    ParticleSystem* fx = Effect({{"duration", 1},
                                 {"loop", false},
                                 {"playOnAwake", false},
                                 {"burstCount", 1},
                                 {"emissionRate", 0},
                                 {"startSpeed", 0},
                                 {"startLifetime", 10}});
    fx->Play();
    Frames(1);
    fx->transform().SetLocalPosition({10, 0, 0});
    Frames(1);
    EXPECT_EQ(fx->particles().front().position, glm::vec3(0.0f));
}

TEST_F(ParticleTest, PlayStopAndClearReachTheEffectsOnChildren) {
    ParticleSystem* root = Effect(kPuff, "levelUp");
    ParticleSystem* child = Effect(kPuff, "sparks", root->gameObject());
    ParticleSystem* hidden = Effect(kPuff, "hidden", root->gameObject());
    hidden->gameObject()->SetActive(false);
    root->Play();
    EXPECT_TRUE(child->isPlaying());
    EXPECT_FALSE(hidden->isPlaying()) << "an inactive part cannot play";
    Frames(1);
    root->Stop();
    EXPECT_FALSE(child->isEmitting());
    // Stop left the child's particles alive, so the child ends here only if Clear reaches it too.
    root->Clear();
    EXPECT_FALSE(child->isPlaying());

    root->Play(false);
    EXPECT_FALSE(child->isPlaying()) << "told to leave its children alone";
}

TEST_F(ParticleTest, DeactivatingStopsAndClearsTheEffect) {
    ParticleSystem* fx = Effect(kPuff);
    fx->Play();
    Frames(2);
    fx->gameObject()->SetActive(false);
    EXPECT_FALSE(fx->isPlaying());
    EXPECT_EQ(fx->particleCount(), 0u);
    fx->gameObject()->SetActive(true);
    EXPECT_FALSE(fx->isPlaying()) << "it does not play on awake";
}

TEST_F(ParticleTest, EffectsRunOnScaledTime) {
    ParticleSystem* fx = Effect(kPuff);
    fx->Play();
    // With no scaled time passing the flow adds nothing, but the burst does not depend on elapsed
    // time and still comes.
    engine.SetTimeScale(0);
    Frames(4);
    EXPECT_EQ(fx->time(), 0.0f);
    EXPECT_EQ(fx->particleCount(), 8u) << "only the burst";
}

TEST_F(ParticleTest, NeverMoreThanMaxParticles) {
    json v = kPuff;
    // Below the burst of 8, so the limit must already cut the burst, and the flow of the later
    // frames must add nothing.
    v["maxParticles"] = 5;
    ParticleSystem* fx = Effect(v);
    fx->Play();
    Frames(3);
    EXPECT_EQ(fx->particleCount(), 5u);
}

TEST_F(ParticleTest, DumpShowsWhetherItPlays) {
    ParticleSystem* fx = Effect(kPuff);
    fx->Play();
    Frames(1);
    json out;
    fx->Dump(out);
    EXPECT_EQ(out["isPlaying"], true);
    EXPECT_EQ(out["particleCount"], 10);
}

TEST_F(ParticleTest, TemplateValuesAreCheckedWhenLoaded) {
    // Needed before Has and Create, which look the component up by its type name.
    RegisterEngineComponents();
    ASSERT_TRUE(ComponentRegistry::Has("ParticleSystem"));
    for (const json& bad :
         {json{{"duration", 0}}, json{{"startLifetime", -1}}, json{{"emissionRate", -3}},
          json{{"spread", 200}}, json{{"startColor", {1, 0}}}})
        EXPECT_THROW(ComponentRegistry::Create("ParticleSystem")->Load(bad), std::exception)
            << bad.dump();
}

} // namespace
