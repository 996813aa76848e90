#include "engine/core/Engine.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

// Small fixed sequence, so every run lays out the same world.
struct Dice {
    uint32_t s = 12345;
    float Next(float lo, float hi) {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
};

// A world like the game's: `triggers` pads and zones, the rest solid bodies (trees, shelves,
// walkers), spread over 60 x 60 units; `walkers` of the solid ones walk in circles every frame,
// so pairs begin and end all the time.
struct World {
    Engine engine;
    std::vector<GameObject*> walkers;

    World(int total, int triggers, int walkerCount) {
        Dice d;
        for (int i = 0; i < total; ++i) {
            GameObject* go = GameObject::Create("collider");
            go->transform().SetLocalPosition({d.Next(-30, 30), 0, d.Next(-30, 30)});
            go->transform().SetLocalEulerAngles({0, d.Next(0, 360), 0});
            if (i % (total / triggers) == 0) {
                auto* box = go->AddComponent<BoxCollider>();
                box->isTrigger = true;
                box->size = {d.Next(1, 4), 2, d.Next(1, 4)};
                continue;
            }
            switch (i % 3) {
            case 0:
                go->AddComponent<BoxCollider>()->size = {1, 2, 1};
                break;
            case 1:
                go->AddComponent<SphereCollider>()->radius = 0.5f;
                break;
            default:
                go->AddComponent<CapsuleCollider>();
                break;
            }
            if (static_cast<int>(walkers.size()) < walkerCount)
                walkers.push_back(go);
        }
    }
    void MoveWalkers(float t) {
        for (size_t i = 0; i < walkers.size(); ++i) {
            const float a = t + static_cast<float>(i);
            walkers[i]->transform().SetLocalPosition(
                {std::cos(a) * 25, 0, std::sin(a * 0.7f) * 25});
        }
    }
};

// One frame's physics stage with 300 colliders, a few dozen of them triggers.
void BM_PhysicsStage(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 20);
    float t = 0;
    for (auto _ : state) {
        w.MoveWalkers(t += kFrame);
        w.engine.Step(kFrame);
    }
    state.counters["pairs"] = static_cast<double>(PhysicsScene::Of(w.engine).pairCount());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PhysicsStage)->Args({300, 36})->Args({1000, 100});

// The player's move through the same world: one controller, one Move a frame.
void BM_ControllerMove(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)), 36, 0);
    GameObject* player = GameObject::Create("player");
    auto* cc = player->AddComponent<CharacterController>();
    cc->center = {0, 1, 0};
    float t = 0;
    for (auto _ : state) {
        t += kFrame;
        cc->Move(glm::vec3(std::cos(t * 0.3f), 0, std::sin(t * 0.3f)) * (8 * kFrame));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerMove)->Arg(300);

} // namespace
