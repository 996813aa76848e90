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

// One simulation step, so sixty steps make one second of game time.
constexpr float kFrame = 1.0f / 60;

// An upright box that Intrusion measures against. The size holds full extents, so it is halved
// before use.
struct Box {
    std::string name;
    glm::vec3 center, size; // world, not turned
};

// How far a body of `radius` at `p` reaches into the box; 0 or less when it keeps clear.
float Intrusion(const glm::vec3& p, float radius, const Box& b) {
    // The distance past the box's face on this axis, clamped to zero while p lies between the two
    // faces. Height is ignored. With radius 0.3, a 1 m wide box at x = 0 and p at x = 0.7 level
    // with it, dx is 0.2, dz is 0 and the result is 0.1. A centre inside the box gives the full
    // radius, however deep it is.
    const float dx = std::max(std::abs(p.x - b.center.x) - b.size.x / 2, 0.0f);
    const float dz = std::max(std::abs(p.z - b.center.z) - b.size.z / 2, 0.0f);
    return radius - std::sqrt(dx * dx + dz * dz);
}

struct NavWorldTest : ::testing::Test {
    // Initialised before the constructor body changes the root, so it holds the root the
    // destructor must put back.
    std::filesystem::path previous = Resources::Root();
    Engine engine;
    std::vector<Box> solids;

    NavWorldTest() {
        RegisterEngineComponents();
        Resources::SetRoot(testing_support::GameAssets());
        // Cleared after the root changes, so that no template loaded under another root is used
        // here; the destructor does the same on the way out.
        Templates::ClearCache();
        for (const char* path : {"Prefab/MainRoad/BG", "Prefab/MainRoad/floor"}) {
            const Template* t = Templates::Load(path);
            EXPECT_NE(t, nullptr) << path;
            if (t)
                Templates::Instantiate(*t);
        }
        // Taken once, after both templates are instantiated. Obstacles created later are not
        // picked up here, which is why AddObstacle appends its own box.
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
        // Covers x from -3.2 to -1.6 and z from -8.9 to 3.4. With gondolaB's near face at x =
        // -7.2, the aisle point at x = -4 used below lies between the two.
        AddObstacle("gondolaC", {-2.4f, 0, -2.75f}, {1.6f, 1.0f, 12.3f});
        AddObstacle("gondolaB", {-8.0f, 0, -3.8f}, {1.6f, 1.0f, 6.0f});
    }
    // `at` is the point on the floor under the middle of the box. The centre is raised by half the
    // height, both in the component and in the copy kept in solids, so the two must change
    // together.
    void AddObstacle(const std::string& name, glm::vec3 at, glm::vec3 size) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetLocalPosition(at);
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
    go->transform().SetLocalPosition({3, 0, 6});
    auto* agent = go->AddComponent<NavMeshAgent>();
    agent->speed = 3;

    const glm::vec3 stops[] = {{-4.0f, 0, -5.9f}, {35, 0, 0}};
    // Starts below zero because Intrusion is negative while the body is clear, so near misses are
    // recorded as well.
    float deepest = -1.0f;
    std::string where;
    for (const glm::vec3& stop : stops) {
        ASSERT_TRUE(agent->SetDestination(stop)) << stop.x << ", " << stop.z;
        int frames = 0;
        // At most 3600 frames, one simulated minute per stop. An agent that never arrives leaves
        // the loop and is caught by the distance check after it.
        while (!agent->hasArrived() && frames++ < 60 * 60) {
            engine.Step(kFrame);
            const glm::vec3 p = go->transform().position();
            // Checked after every step and not just at the stops, so a corner clipped on the way
            // counts too.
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

TEST_F(NavWorldTest, ThePlayerIsStoppedByTheWallsAndTheEdgesOfThePlayingGround) {
    struct Case {
        const char* name;
        glm::vec3 from, direction;
        float stopsAfter; // how far the body gets along `direction`; < 0: the whole 6 m
    };
    // Distances are those of the body's centre, so they depend on the radius set below. For the
    // left wall it goes from x = -11 to -12.55.
    const Case cases[] = {
        {"the market's left wall, from inside", {-11, 0, -2}, {-1, 0, 0}, 1.55f},
        {"the back wall beside the back door, from the yard", {6, 0, -14}, {0, 0, 1}, 3.05f},
        {"through the back door", {0.6f, 0, -14}, {0, 0, 1}, -1},
        {"through the entrance, from the sidewalk", {3, 0, 7}, {0, 0, -1}, -1},
        {"through the exit door", {12, 0, -2.5f}, {1, 0, 0}, -1},
        {"the far side of the street, before the houses", {0, 0, 8}, {0, 0, 1}, 3.55f},
        {"the street's west end", {-20, 0, 8}, {-1, 0, 0}, 3.55f},
        {"the side road's east end", {36, 0, 0}, {1, 0, 0}, 3.55f},
        {"the fence on the left", {-20, 0, -20}, {-1, 0, 0}, 3.625f},
        {"the fence at the back", {20, 0, -46}, {0, 0, -1}, 3.625f},
    };
    GameObject* body = GameObject::Create("player");
    auto* controller = body->AddComponent<CharacterController>();
    controller->radius = 0.3f;
    controller->height = 1.8f;
    // Half the height, so the body's feet are at the object's position.
    controller->center = {0, 0.9f, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One body serves all the cases, so each has to start by putting it back at its own point.
        body->transform().SetPosition(c.from);
        // A blocked body keeps pushing for the remaining steps, so creeping through a wall would
        // show up as extra distance.
        for (int i = 0; i < 60; ++i) // 6 m in steps a running player makes in a frame
            controller->Move(c.direction * 0.1f);
        // Projects the movement on the direction, which must have unit length; sliding sideways
        // along a wall adds nothing.
        const float got = glm::dot(body->transform().position() - c.from, c.direction);
        EXPECT_NEAR(got, c.stopsAfter < 0 ? 6.0f : c.stopsAfter, 0.01f);
    }
}

TEST_F(NavWorldTest, EveryPointWalkersAreSentToIsReachedFromTheEntranceWithTheMarketFull) {
    Gondolas();
    AddObstacle("desk0", {6.85f, 0, -8.75f}, {1.9f, 1.0f, 0.3f});
    AddObstacle("desk1", {6.85f, 0, -5.1f}, {1.9f, 1.0f, 0.3f});
    AddObstacle("shelf5", {-12.4f, 0, 0.4f}, {0.8f, 1.0f, 2.1f});
    // Each point needs room from the obstacles above. The tightest beside desk0 is z = -9.3, which
    // is 0.4 m from its face at z = -8.9.
    const glm::vec3 points[] = {
        {-0.8f, 0, -8.0f}, {-0.8f, 0, 2.5f},  {-4.0f, 0, -5.9f}, {-4.0f, 0, 0.4f},
        {-6.4f, 0, -5.9f}, {-6.4f, 0, -1.7f}, {-9.6f, 0, -3.8f}, {-9.6f, 0, -1.7f},
        {-11.2f, 0, 0.4f}, {5.2f, 0, -8.2f},  {2.4f, 0, -8.2f},  {5.2f, 0, -4.55f},
        {2.4f, 0, -4.55f}, {6.5f, 0, -9.3f},  {6.5f, 0, -5.65f}, {2, 0, -17},
        {35, 0, 0},        {35, 0, 3},        {35, 0, -3},       {0.6f, 0, -23},
        {0.6f, 0, -43},    {-18, 0, -20},
    };
    for (const glm::vec3& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.z);
        NavMeshPath path;
        EXPECT_TRUE(NavMesh::CalculatePath({3, 0, 6}, p, path));
        // Stops the test here on an empty path, because back() below needs at least one corner.
        ASSERT_FALSE(path.corners.empty());
        // Compares the path's last corner with the point asked for, so a route that ends merely
        // near it fails. Height is left out.
        EXPECT_LT(glm::length(glm::vec2(path.corners.back().x - p.x, path.corners.back().z - p.z)),
                  0.01f)
            << "the point stands clear of every obstacle";
    }
}
