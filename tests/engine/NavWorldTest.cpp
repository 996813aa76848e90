// The navigation and the solid pieces of the real world templates: the street and its fence
// (MainRoad/BG) and the market hall (MainRoad/floor).
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshScene.h"
#include "engine/physics/CharacterController.h"

#include "support/TempAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

struct Box {
    std::string name;
    glm::vec3 center, size; // world, not turned
};

// How far a body of `radius` at `p` reaches into the box; 0 or less when it keeps clear.
float Intrusion(const glm::vec3& p, float radius, const Box& b) {
    const float dx = std::max(std::abs(p.x - b.center.x) - b.size.x / 2, 0.0f);
    const float dz = std::max(std::abs(p.z - b.center.z) - b.size.z / 2, 0.0f);
    return radius - std::sqrt(dx * dx + dz * dz);
}

struct NavWorldTest : ::testing::Test {
    std::filesystem::path previous = Resources::Root();
    Engine engine;
    std::vector<Box> solids;

    NavWorldTest() {
        RegisterEngineComponents();
        Resources::SetRoot(testing_support::GameAssets());
        Templates::ClearCache();
        for (const char* path : {"Prefab/MainRoad/BG", "Prefab/MainRoad/floor"}) {
            const Template* t = Templates::Load(path);
            EXPECT_NE(t, nullptr) << path;
            if (t)
                Templates::Instantiate(*t);
        }
        for (NavMeshObstacle* o : engine.FindObjectsOfType<NavMeshObstacle>())
            solids.push_back(
                {o->gameObject()->name, o->transform().TransformPoint(o->center), o->size});
    }
    ~NavWorldTest() override {
        Resources::SetRoot(previous);
        Templates::ClearCache();
    }

    // The two gondolas as the bought shelves of kinds 1 to 4 stand on them (the shelves' own
    // template brings these obstacles when they are bought).
    void Gondolas() {
        AddObstacle("gondolaC", {-2.4f, 0, -2.75f}, {1.6f, 1.0f, 12.3f});
        AddObstacle("gondolaB", {-8.0f, 0, -3.8f}, {1.6f, 1.0f, 6.0f});
    }
    void AddObstacle(const std::string& name, glm::vec3 at, glm::vec3 size) {
        GameObject* go = GameObject::Create(name);
        go->transform().localPosition = at;
        auto* o = go->AddComponent<NavMeshObstacle>();
        o->center = {0, size.y / 2, 0};
        o->size = size;
        solids.push_back({name, at + glm::vec3(0, size.y / 2, 0), size});
    }
};

} // namespace

TEST_F(NavWorldTest, ACustomerWalksFromTheEntranceToAnAisleAndOutWithoutEnteringAWall) {
    Gondolas();
    GameObject* go = GameObject::Create("customer");
    go->transform().localPosition = {3, 0, 6};
    auto* agent = go->AddComponent<NavMeshAgent>();
    agent->speed = 3;

    const glm::vec3 stops[] = {{-4.0f, 0, -5.9f}, {35, 0, 0}};
    float deepest = -1.0f;
    std::string where;
    for (const glm::vec3& stop : stops) {
        ASSERT_TRUE(agent->SetDestination(stop)) << stop.x << ", " << stop.z;
        int frames = 0;
        while (!agent->hasArrived() && frames++ < 60 * 60) {
            engine.Step(kFrame);
            const glm::vec3 p = go->transform().position();
            for (const Box& b : solids)
                if (const float d = Intrusion(p, agent->radius, b); d > deepest) {
                    deepest = d;
                    where = b.name;
                }
        }
        const glm::vec3 p = go->transform().position();
        EXPECT_LT(glm::length(glm::vec2(p.x - stop.x, p.z - stop.z)), 0.1f)
            << "stopped at " << p.x << ", " << p.z;
    }
    // The mesh keeps walkers a radius from every wall; a few centimetres of rounding aside.
    EXPECT_LT(deepest, 0.05f) << "reached " << deepest << " into " << where;
}
