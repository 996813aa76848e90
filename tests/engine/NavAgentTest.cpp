/*
 * Sends walkers across small flat worlds of ground, walls and movers at 60 frames a second and
 * checks the ways they take, how they stop and what they report. A world owns an engine, and its
 * helpers add objects and remember walls and walkers. Frame steps the engine and then measures how
 * far walkers reach into walls; Until, Arrive and Frames all run on it, so the measure is kept up
 * however a test waits. Tests that go through a table build a new world for each case, so nothing
 * carries over.
 */
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshScene.h"
#include "engine/nav/NavMeshSurface.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

// Distance over the ground: height is left out, so a walker standing slightly above or below its
// goal still counts as there.
float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

struct Box {
    glm::vec3 center, size; // on the ground, not turned
};

// How far a walker of `radius` at `p` reaches into the box: 0 or less when it keeps clear.
float Intrusion(const glm::vec3& p, float radius, const Box& b) {
    // How far the point lies outside the box along x, 0 when it is level with it. A walker of
    // radius 0.35 at z 0.8 beside a box 1 deep at the origin has dx 0 and dz 0.3, so it reaches
    // 0.05 in; with its centre inside the box it gets its whole radius.
    const float dx = std::max(std::abs(p.x - b.center.x) - b.size.x / 2, 0.0f);
    const float dz = std::max(std::abs(p.z - b.center.z) - b.size.z / 2, 0.0f);
    return radius - std::sqrt(dx * dx + dz * dz);
}

// A small flat world, 20 x 20 round the origin unless a test lays other ground: walls and
// walkers, stepped frame by frame, with the deepest reach of any walker into an active wall.
struct NavWorld {
    Engine engine;
    // Taken from the engine above, which therefore has to be declared first.
    NavMeshScene& nav = NavMeshScene::Of(engine);
    // Each box is the placement given at creation and does not follow a wall that is moved later,
    // so the reach measured against it holds only for walls left in place.
    std::vector<std::pair<GameObject*, Box>> walls;
    std::vector<NavMeshAgent*> walkers;
    // Stays at -1 when no walker comes within a metre of an active wall.
    float deepest = -1.0f;

    void Ground(glm::vec3 center = {0, 0, 0}, glm::vec3 size = {20, 0, 20}) {
        GameObject* go = GameObject::Create("ground");
        go->transform().SetLocalPosition(center);
        auto* s = go->AddComponent<NavMeshSurface>();
        // The box is 0.1 thick and its centre lies half of that below the object, so the top of
        // the ground is at the object's own height; size.y is not used.
        s->center = {0, -0.05f, 0};
        s->size = {size.x, 0.1f, size.z};
    }
    GameObject* Wall(glm::vec3 center, glm::vec3 size, bool active = true) {
        GameObject* go = GameObject::Create("wall");
        go->transform().SetLocalPosition(center);
        auto* o = go->AddComponent<NavMeshObstacle>();
        // Callers give the point on the ground where the wall stands; raising the centre by half
        // the height puts its foot there.
        o->center = {0, size.y / 2, 0};
        o->size = size;
        // A wall that starts switched off is remembered all the same, so Frame begins to measure
        // against it once a test switches it on.
        go->SetActive(active);
        walls.push_back({go, {center, size}});
        return go;
    }
    NavMeshAgent* Walker(glm::vec3 at, float speed = 3.5f) {
        // Numbered from 0 in order of creation; the crowd size test expects the third one's name,
        // walker2, in the log.
        GameObject* go = GameObject::Create("walker" + std::to_string(walkers.size()));
        go->transform().SetLocalPosition(at);
        auto* a = go->AddComponent<NavMeshAgent>();
        a->speed = speed;
        walkers.push_back(a);
        return a;
    }
    // Someone the walkers steer round without it carving the mesh (the player's character).
    GameObject* Mover(glm::vec3 at, float radius = 0.35f) {
        GameObject* go = GameObject::Create("mover");
        go->transform().SetLocalPosition(at);
        auto* o = go->AddComponent<NavMeshObstacle>();
        o->shape = NavMeshObstacle::Shape::Capsule;
        o->carve = false;
        o->radius = radius;
        o->height = 1.8f;
        o->center = {0, 0.9f, 0};
        return go;
    }
    static glm::vec3 At(const NavMeshAgent* a) { return a->transform().position(); }

    void Frame() {
        // The reach is measured after the step, where the walkers have now come to, so a brief cut
        // through a corner is caught in the frame it happens.
        engine.Step(kFrame);
        for (NavMeshAgent* a : walkers)
            for (auto& [go, box] : walls)
                if (go->activeInHierarchy())
                    deepest = std::max(deepest, Intrusion(At(a), a->radius, box));
    }
    // Frames until `done` holds, at most `limit`; `each` runs after every frame.
    bool Until(const std::function<bool()>& done, int limit = 1200,
               const std::function<void()>& each = {}) {
        // The condition is asked before each frame, so one that already holds runs no frame at
        // all, and once more at the end, so one met in the last frame still counts. The default of
        // 1200 frames is 20 seconds.
        for (int i = 0; i < limit && !done(); ++i) {
            Frame();
            if (each)
                each();
        }
        return done();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // Having arrived also covers a walker that gave up or has no path, as later tests show, so
    // callers check the position as well.
    bool Arrive(NavMeshAgent* a, int limit = 1200) {
        return Until([a] { return a->hasArrived(); }, limit);
    }
};

// The world is a base class, so tests use its helpers as their own.
struct NavAgentTest : ::testing::Test, NavWorld {};

// The mesh keeps walkers a radius from every wall; rounding to its cells may take a few
// centimetres of that.
constexpr float kClearance = 0.05f;

} // namespace

TEST(NavAgent, WallsAreWalkedRoundAndDoorGapsWalkedThrough) {
    struct Case {
        const char* name;
        std::vector<Box> walls;
        glm::vec3 from, to;
        float gapFrom, gapTo; // where along x the walker may cross the line z = 0
    };
    // The gaps follow from the walls on ground from -10 to 10. The first wall covers x -10 to 6
    // and leaves 6 to 10; the second pair covers -10 to -6.5 and -4.5 to 10 and leaves two metres
    // between.
    const Case cases[] = {
        {"a wall between start and goal, open at its right end",
         {{{-2, 0, 0}, {16, 1.2f, 0.3f}}},
         {0, 0, -5},
         {0, 0, 5},
         6.0f,
         10.0f},
        {"a wall across the whole ground with a door gap near its left end",
         {{{-8.25f, 0, 0}, {3.5f, 1.2f, 0.3f}}, {{2.75f, 0, 0}, {14.5f, 1.2f, 0.3f}}},
         {5, 0, -6},
         {5, 0, 6},
         -6.5f,
         -4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavWorld world;
        world.Ground();
        for (const Box& b : c.walls)
            world.Wall(b.center, b.size);
        NavMeshAgent* a = world.Walker(c.from);
        // No frame has run yet, so the mesh has to be ready and the path found within this call;
        // the distance is read straight after it.
        ASSERT_TRUE(a->SetDestination(c.to));
        EXPECT_GT(a->remainingDistance(), Flat(c.from, c.to) + 1.0f) << "the way goes round";
        // Far outside either gap, so a walker that never crosses the line fails the check below.
        float crossedAt = 1e9f;
        glm::vec3 last = c.from;
        ASSERT_TRUE(world.Until([a] { return a->hasArrived(); }, 1200,
                                [&] {
                                    const glm::vec3 p = NavWorld::At(a);
                                    // The signs of z differ in the frame that takes the walker
                                    // over the line; if it crosses more than once, the last place
                                    // is kept.
                                    if ((last.z < 0) != (p.z < 0))
                                        crossedAt = p.x;
                                    last = p;
                                }));
        EXPECT_LT(Flat(NavWorld::At(a), c.to), 0.1f);
        EXPECT_GE(crossedAt, c.gapFrom);
        EXPECT_LE(crossedAt, c.gapTo);
        EXPECT_LT(world.deepest, kClearance);
    }
}

TEST_F(NavAgentTest, AnObstacleSwitchedOnAcrossTheWayIsWalkedRound) {
    Ground();
    GameObject* crate = Wall({0, 0, 0}, {6, 1, 1}, false);
    NavMeshAgent* a = Walker({0, 0, -8});
    ASSERT_TRUE(a->SetDestination({0, 0, 8}));
    ASSERT_TRUE(Until([a] { return At(a).z > -4; }));
    // A running total, read once the walker is well under way, so the first build of the mesh is
    // not taken for work caused by the crate.
    const int builtBefore = nav.tilesBuilt();
    crate->SetActive(true); // bought and shown while the walker is on its way
    ASSERT_TRUE(Arrive(a));
    EXPECT_LT(Flat(At(a), {0, 0, 8}), 0.1f);
    EXPECT_LT(deepest, kClearance);
    // Only the tiles under the crate were built again.
    EXPECT_GT(nav.tilesBuilt(), builtBefore);
    EXPECT_LT(nav.tilesBuilt() - builtBefore, nav.tileCount());
}

// The mesh follows a wall that moved, turned or changed its size after the mesh was built,
// however the change came: through the wall's own values or through its parent's placement.
TEST_F(NavAgentTest, AWallChangedAfterTheBuildIsCutOutWhereItNowStands) {
    struct Case {
        const char* name;
        std::function<void(GameObject* holder, GameObject* wall)> change;
        glm::vec3 blocked, freed; // where the wall stands afterwards, and where it no longer does
    };
    auto obstacle = [](GameObject* wall) { return wall->GetComponent<NavMeshObstacle>(); };
    // The wall stands at x 2..8 across z = 0 before the change; a positive yaw turns clockwise
    // seen from above, +x towards -z.
    const Case cases[] = {
        {"moved by its own position",
         [](GameObject*, GameObject* wall) {
             wall->transform().SetLocalPosition({-5, 0, 0});
         },
         {-5, 0, 0},
         {5, 0, 0}},
        {"moved with its holder",
         [](GameObject* holder, GameObject*) {
             holder->transform().SetLocalPosition({0, 0, 6});
         },
         {5, 0, 6},
         {5, 0, 0}},
        {"turned with its holder",
         [](GameObject* holder, GameObject*) {
             holder->transform().SetEulerAngles({0, 90, 0});
         },
         {0, 0, -5},
         {5, 0, 0}},
        {"shrunk to a third",
         [&](GameObject*, GameObject* wall) {
             obstacle(wall)->size = {2, 1, 1};
         },
         {5, 0, 0},
         {7.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's own engine is alive here too. Creating an object names no engine, so the
        // case relies on the world made last being the current one.
        NavWorld world;
        world.Ground();
        GameObject* holder = GameObject::Create("holder");
        GameObject* wall = world.Wall({5, 0, 0}, {6, 1, 1});
        // The holder stands unturned at the origin, so the wall stays where it was and only the
        // change below moves it.
        wall->SetParent(holder);
        auto onMesh = [&](glm::vec3 p) {
            glm::vec3 found;
            // The small search distance keeps a point inside the wall from being answered with
            // mesh beyond its edge.
            return world.nav.SamplePosition(p, 0.1f, found);
        };
        // Half a second for the mesh to be built. The wall must be seen to block its first place,
        // or finding that place free afterwards would prove nothing.
        world.Frames(30);
        ASSERT_FALSE(onMesh({5, 0, 0}));
        c.change(holder, wall);
        world.Frames(30);
        EXPECT_FALSE(onMesh(c.blocked));
        EXPECT_TRUE(onMesh(c.freed));
    }
}

// Walkers also steer round each other without arithmetic on numbers below the smallest normal
// float: each costs many times an ordinary one on common processors, and the crowd steers every
// walker at every step.
TEST_F(NavAgentTest, WalkersCrossingEachOtherKeepApart) {
    struct Case {
        const char* name;
        glm::vec3 fromA, toA, fromB, toB;
    };
    const Case cases[] = {
        {"head on", {-6, 0, 0}, {6, 0, 0}, {6, 0, 0}, {-6, 0, 0}},
        {"at right angles", {-6, 0, 0}, {6, 0, 0}, {0, 0, -6}, {0, 0, 6}},
        {"one walking past one who stands", {-6, 0, 0.2f}, {6, 0, 0.2f}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavWorld world;
        world.Ground();
        NavMeshAgent* a = world.Walker(c.fromA);
        NavMeshAgent* b = world.Walker(c.fromB);
        ASSERT_TRUE(a->SetDestination(c.toA));
        ASSERT_TRUE(b->SetDestination(c.toB));
        float closest = 1e9f;
        int tinyFrames = 0;
        // These flags stay set until they are cleared, so whatever the set-up raised is wiped
        // before the first frame is judged.
        std::feclearexcept(FE_ALL_EXCEPT);
        ASSERT_TRUE(world.Until([&] { return a->hasArrived() && b->hasArrived(); }, 1200,
                                [&] {
                                    closest = std::min(closest, Flat(At(a), At(b)));
                                    // Counts frames, not operations: the flag tells only that some
                                    // result since the last clearing was too small for a normal
                                    // float and lost precision.
                                    tinyFrames += std::fetestexcept(FE_UNDERFLOW) ? 1 : 0;
                                    std::feclearexcept(FE_ALL_EXCEPT);
                                }));
        EXPECT_LT(Flat(At(a), c.toA), 0.1f);
        EXPECT_LT(Flat(At(b), c.toB), 0.1f);
        // The centres may come no nearer than both radii together, less five centimetres for the
        // give in the steering.
        EXPECT_GE(closest, a->radius + b->radius - 0.05f);
        EXPECT_EQ(tinyFrames, 0);
    }
}

TEST_F(NavAgentTest, AWalkerGoesRoundSomeoneStandingOrWalkingInItsWayWithoutTheMeshChanging) {
    struct Case {
        const char* name;
        glm::vec3 from, to; // of the one in the way, in a straight line at its walking speed
        float speed;
    };
    // The crossing is timed to meet the walker: it needs about 8 / 3.5 = 2.3 seconds to the
    // middle, when the other has come from z -1.8 to about -0.1.
    const Case cases[] = {
        {"standing in the middle of the corridor", {0, 0, 0}, {0, 0, 0}, 0.0f},
        {"standing a little off the walker's line", {0, 0, 0.2f}, {0, 0, 0.2f}, 0.0f},
        {"walking head on along it", {6, 0, 0}, {-6, 0, 0}, 3.0f},
        {"crossing it", {0, 0, -1.8f}, {0, 0, 1.8f}, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavWorld world;
        world.Ground();
        // A corridor four wide along x.
        world.Wall({0, 0, -2.15f}, {20, 1.2f, 0.3f});
        // With the wall before it this leaves z -2 to 2 free, as each is 0.3 thick and centred
        // 2.15 from the middle.
        world.Wall({0, 0, 2.15f}, {20, 1.2f, 0.3f});
        GameObject* mover = world.Mover(c.from);
        NavMeshAgent* a = world.Walker({-8, 0, 0});
        ASSERT_TRUE(a->SetDestination({8, 0, 0}));
        // The one in the way is already there, so a length of 16 shows that it made no hole in the
        // mesh.
        EXPECT_NEAR(a->remainingDistance(), 16.0f, 0.05f) << "the way runs straight through";
        const int built = world.nav.tilesBuilt();
        float closest = 1e9f;
        glm::vec3 at = c.from;
        ASSERT_TRUE(world.Until([a] { return a->hasArrived(); }, 1200,
                                [&] {
                                    // Taken before the other one is moved on, so both positions
                                    // belong to the step that has just run.
                                    closest = std::min(closest, Flat(NavWorld::At(a), at));
                                    const glm::vec3 way = c.to - c.from;
                                    // One who stands has no direction, and normalizing a zero
                                    // vector would give values that are not numbers.
                                    if (glm::length(way) > 0.0f) {
                                        // Cut to what is left, so it halts exactly on its end
                                        // point. At 3 metres a second a step is 0.05, and the 12
                                        // metres take 240 frames.
                                        const float step =
                                            std::min(c.speed * kFrame, glm::length(c.to - at));
                                        at += glm::normalize(way) * step;
                                        mover->transform().SetPosition(at);
                                    }
                                }));
        EXPECT_LT(Flat(NavWorld::At(a), {8, 0, 0}), 0.1f);
        // 0.35 is the default radius of Mover; six centimetres of overlap are allowed.
        EXPECT_GE(closest, a->radius + 0.35f - 0.06f);
        EXPECT_LT(world.deepest, kClearance);
        EXPECT_EQ(world.nav.tilesBuilt(), built) << "no tile is built again for it";
    }
}

TEST_F(NavAgentTest, AWalkerSentToWhereSomeoneStandsStopsBesideItAndGetsThereOnceItHasGone) {
    GameObject* mover = Mover({5, 0, 0});
    Ground();
    NavMeshAgent* a = Walker({-5, 0, 0});
    ASSERT_TRUE(a->SetDestination({5, 0, 0}));
    // The ten metres take about three seconds, so ten seconds leave ample time to notice that the
    // spot stays taken.
    ASSERT_TRUE(Arrive(a, 600)) << "it gives up in front of it instead of pushing for ever";
    const float apart = Flat(At(a), {5, 0, 0});
    EXPECT_GE(apart, a->radius + 0.35f - 0.06f) << "it does not walk into it";
    EXPECT_LE(apart, a->radius + 0.35f + 0.3f) << "it comes up close";
    Frames(60);
    EXPECT_LT(glm::length(a->velocity()), 0.2f);
    // Only backing away counts here; a little drift towards the spot gives a negative difference
    // and passes.
    EXPECT_LT(Flat(At(a), {5, 0, 0}) - apart, 0.2f) << "it waits where it stopped";
    // Stepped aside, it leaves the spot free; switched off, it is in nobody's way.
    mover->transform().SetPosition({5, 0, 3});
    // Sent again, because the walker ended its earlier walk when it gave up.
    ASSERT_TRUE(a->SetDestination({5, 0, 0}));
    ASSERT_TRUE(Arrive(a));
    EXPECT_LT(Flat(At(a), {5, 0, 0}), 0.1f);
    mover->SetActive(false);
    ASSERT_TRUE(a->SetDestination({5, 0, 3}));
    ASSERT_TRUE(Arrive(a));
    EXPECT_LT(Flat(At(a), {5, 0, 3}), 0.1f);
}

TEST_F(NavAgentTest, AnUnreachableGoalGivesNoPathAndTheWalkerStandsStill) {
    Ground();
    // A closed room in one corner.
    Wall({6, 0, 3}, {6, 1.2f, 0.3f});
    Wall({6, 0, 9}, {6, 1.2f, 0.3f});
    Wall({3, 0, 6}, {0.3f, 1.2f, 6});
    Wall({9, 0, 6}, {0.3f, 1.2f, 6});
    NavMeshAgent* a = Walker({-6, 0, -6});
    // The first goal lies inside the closed room, on ground no way leads to; the second lies far
    // off the ground altogether.
    const glm::vec3 goals[] = {{6, 0, 6}, {60, 0, 60}};
    for (const glm::vec3& goal : goals) {
        SCOPED_TRACE(goal.x);
        ASSERT_TRUE(a->SetDestination({-6, 0, 6}));
        Frames(60); // walking at full speed
        ASSERT_GT(glm::length(a->velocity()), 3.0f);
        const glm::vec3 was = At(a);
        EXPECT_FALSE(a->SetDestination(goal));
        EXPECT_FALSE(a->hasPath());
        EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathInvalid);
        // With no path there is nothing left to walk, which counts as arrived.
        EXPECT_TRUE(a->hasArrived());
        Frames(60);
        // It slows to a stand where it is: no further than its speed allows it to brake.
        EXPECT_LT(glm::length(a->velocity()), 0.01f);
        // Braking from speed v at a steady rate a takes v * v / (2 * a): from 3.5 at a rate of 10
        // that is 0.61 metres. A tenth is added for the discrete steps.
        EXPECT_LT(Flat(At(a), was), 3.5f * 3.5f / (2 * a->acceleration) + 0.1f);
        // Back to the start, so the next goal is refused in the middle of the same walk.
        ASSERT_TRUE(a->Warp({-6, 0, -6}));
    }
    EXPECT_LT(deepest, kClearance);
}

TEST_F(NavAgentTest, AWayClosedMidWalkStopsTheWalkerShortUntilItOpensAgain) {
    Ground();
    Wall({-5.65f, 0, 0}, {9.3f, 1.2f, 0.3f});
    Wall({6.15f, 0, 0}, {8.3f, 1.2f, 0.3f});
    // It covers x -1.1 to 2.1 and so overlaps both walls by 0.1, leaving no slit for a path.
    GameObject* door = Wall({0.5f, 0, 0}, {3.2f, 1.2f, 0.3f}, false); // the only gap, x -1..2
    NavMeshAgent* a = Walker({1, 0, -8});
    ASSERT_TRUE(a->SetDestination({1, 0, 8}));
    ASSERT_TRUE(Until([a] { return At(a).z > -5; }));
    door->SetActive(true);
    // Arrived here means as far as the way still leads. The path stays, marked partial, unlike
    // that of a goal refused from the start.
    ASSERT_TRUE(Arrive(a, 600));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    EXPECT_TRUE(a->hasPath());
    // It stands (or creeps on to) the nearest point it can reach, short of the closed gap.
    EXPECT_LT(glm::length(a->velocity()), 0.2f);
    Frames(60);
    EXPECT_LT(At(a).z, -0.3f);
    door->SetActive(false);
    // No new destination is given: the walker has kept its goal and has to find the opened way by
    // itself within three seconds.
    ASSERT_TRUE(Until([a] { return !a->hasArrived(); }, 180)) << "it looks for a way again";
    ASSERT_TRUE(Arrive(a));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_LT(Flat(At(a), {1, 0, 8}), 0.1f);
    EXPECT_LT(deepest, kClearance);
}

TEST_F(NavAgentTest, WarpAndPlacingTheObjectMoveTheWalkerAndDropItsPath) {
    Ground();
    NavMeshAgent* a = Walker({-6, 0, -6});
    ASSERT_TRUE(a->SetDestination({6, 0, 6}));
    Frames(30);

    ASSERT_TRUE(a->Warp({5, 0, -5}));
    EXPECT_LT(Flat(At(a), {5, 0, -5}), 0.01f) << "at once, before the next step";
    EXPECT_FALSE(a->hasPath());
    // Half a second without a goal shows that nothing of the old path still pulls it along.
    Frames(30);
    EXPECT_LT(Flat(At(a), {5, 0, -5}), 0.01f);

    EXPECT_FALSE(a->Warp({50, 0, 50})) << "no mesh there";
    EXPECT_LT(Flat(At(a), {5, 0, -5}), 0.01f);

    // The pool hands a walker out by placing its object: it stays where it is put.
    ASSERT_TRUE(a->SetDestination({-6, 0, 6}));
    Frames(30);
    a->transform().SetPosition({2, 0, 2});
    // The object was moved directly and not through the agent, so a step has to run for the agent
    // to take over the new place.
    Frame();
    EXPECT_LT(Flat(At(a), {2, 0, 2}), 0.01f);
    EXPECT_FALSE(a->hasPath());

    // Parked and handed out again: no path, standing where it was put.
    ASSERT_TRUE(a->SetDestination({-6, 0, 6}));
    Frames(10);
    // Moved while it is switched off; the path must be gone as soon as it is back on, before any
    // frame has run.
    a->gameObject()->SetActive(false);
    a->transform().SetPosition({-3, 0, 4});
    a->gameObject()->SetActive(true);
    EXPECT_FALSE(a->hasPath());
    Frames(30);
    EXPECT_LT(Flat(At(a), {-3, 0, 4}), 0.01f);
}

TEST_F(NavAgentTest, AWalkerComesToAStandAtItsStoppingDistance) {
    for (const float stopping : {0.0f, 1.0f, 2.5f}) {
        SCOPED_TRACE(stopping);
        NavWorld world;
        world.Ground();
        NavMeshAgent* a = world.Walker({-8, 0, 0});
        a->stoppingDistance = stopping;
        ASSERT_TRUE(a->SetDestination({8, 0, 0}));
        ASSERT_TRUE(world.Arrive(a));
        EXPECT_LE(Flat(NavWorld::At(a), {8, 0, 0}), stopping + 0.1f);
        world.Frames(60);
        EXPECT_LT(glm::length(a->velocity()), 0.01f);
        const float left = Flat(NavWorld::At(a), {8, 0, 0});
        EXPECT_LE(left, stopping + 0.1f);
        // For 1.0 this allows 0.75 to 1.1 metres; for 0 the lower bound is negative and always
        // met.
        EXPECT_GE(left, stopping - 0.25f) << "it stopped short of the point, not on it";
        // The remaining distance runs to the goal itself and not to the point where the walker
        // stops short of it.
        EXPECT_NEAR(a->remainingDistance(), left, 0.01f);
        EXPECT_TRUE(a->hasArrived());
    }
}

TEST_F(NavAgentTest, SpeedAndIsStoppedTakeEffectMidWalk) {
    Ground();
    NavMeshAgent* a = Walker({-8, 0, 0}, 2.0f);
    ASSERT_TRUE(a->SetDestination({8, 0, 0}));
    Frames(60);
    EXPECT_NEAR(glm::length(a->velocity()), 2.0f, 0.05f);
    // A plain field written in the middle of the walk, with no new destination, so the agent has
    // to read it again as it steps.
    a->speed = 3.0f;
    Frames(30);
    EXPECT_NEAR(glm::length(a->velocity()), 3.0f, 0.05f);
    // Faces its way: walking along +x is a yaw of 90.
    EXPECT_NEAR(a->transform().eulerAngles().y, 90.0f, 1.0f);

    a->isStopped = true;
    Frames(60);
    EXPECT_LT(glm::length(a->velocity()), 0.01f);
    EXPECT_TRUE(a->hasPath());
    EXPECT_FALSE(a->hasArrived()) << "held, not stuck";
    const glm::vec3 held = At(a);
    Frames(30);
    EXPECT_LT(Flat(At(a), held), 0.01f);

    a->isStopped = false;
    // The path outlived the halt, so the walker goes on to its old goal without being sent again.
    ASSERT_TRUE(Arrive(a));
    EXPECT_LT(Flat(At(a), {8, 0, 0}), 0.1f);
}

TEST_F(NavAgentTest, TwoRunsOfTheSameWorldWalkTheSameWays) {
    auto run = [] {
        NavWorld w;
        w.Ground();
        GameObject* crate = w.Wall({0, 0, 0}, {4, 1, 4}, false);
        const glm::vec3 corners[] = {{-7, 0, -7}, {7, 0, -7}, {7, 0, 7}, {-7, 0, 7}};
        for (int i = 0; i < 4; ++i) {
            NavMeshAgent* a = w.Walker(corners[i], 2.5f + 0.5f * i);
            // Each walks to the opposite corner, so all four ways cross in the middle, at speeds
            // of 2.5, 3, 3.5 and 4.
            EXPECT_TRUE(a->SetDestination(corners[(i + 2) % 4]));
        }
        nlohmann::json trace = nlohmann::json::array();
        for (int f = 0; f < 400; ++f) {
            // After 40 frames even the fastest has come under 3 of the 9.9 metres to the middle,
            // so the crate appears ahead of them all and on nobody.
            if (f == 40)
                crate->SetActive(true);
            w.engine.Step(kFrame);
            if (f % 20 == 0)
                for (NavMeshAgent* a : w.walkers) {
                    nlohmann::json j;
                    a->Dump(j);
                    const glm::vec3 p = NavWorld::At(a);
                    j["pos"] = {p.x, p.y, p.z};
                    trace.push_back(j);
                }
        }
        return trace.dump();
    };
    const std::string first = run();
    // The dumps are compared as text, with no tolerance: a single digit that differs between the
    // runs fails.
    EXPECT_EQ(first, run());
    // Makes sure the traces hold a finished walk; two runs in which nobody got anywhere would be
    // equal too.
    EXPECT_NE(first.find("\"hasArrived\":true"), std::string::npos);
}

TEST(NavAgentTemplate, TemplateValuesLoadAndTheDumpShowsThem) {
    // Has to come before parsing, which looks components up by their type name.
    RegisterEngineComponents();
    Engine engine;
    std::string error;
    auto t = Templates::Parse("walker", R"({"name": "walker", "components": [
        {"type": "NavMeshAgent", "speed": 3, "acceleration": 10, "angularSpeed": 240,
         "stoppingDistance": 0.5, "radius": 0.35, "height": 1.7}]})",
                              error);
    ASSERT_NE(t, nullptr) << error;
    GameObject* go = Templates::Instantiate(*t);
    auto* a = go->GetComponent<NavMeshAgent>();
    ASSERT_NE(a, nullptr);
    nlohmann::json dump;
    a->Dump(dump);
    EXPECT_EQ(dump["speed"], 3.0f);
    EXPECT_EQ(dump["acceleration"], 10.0f);
    EXPECT_EQ(dump["angularSpeed"], 240.0f);
    EXPECT_EQ(dump["stoppingDistance"], 0.5f);
    // 0.35 has no exact binary form, so the dump has to hold the value of the float itself for
    // this to be equal.
    EXPECT_EQ(dump["radius"], 0.35f);
    EXPECT_EQ(dump["height"], 1.7f);
    EXPECT_EQ(dump["hasPath"], false);
    EXPECT_EQ(dump["pathStatus"], "PathInvalid");

    // A value out of range makes the whole template fail, and the message has to name the field.
    EXPECT_EQ(Templates::Parse("bad", R"({"name": "w", "components": [
        {"type": "NavMeshAgent", "speed": -1}]})",
                               error),
              nullptr);
    EXPECT_NE(error.find("speed"), std::string::npos) << error;
}

TEST_F(NavAgentTest, AWalkerBeyondTheCrowdsSizeStandsStillWithAWarning) {
    LogCapture log;
    NavMeshBuildSettings small = nav.settings();
    // The limit is in place before any walker exists, so the first two take both places and the
    // third finds none.
    small.maxAgents = 2;
    nav.SetSettings(small);
    Ground();
    NavMeshAgent* a = Walker({-5, 0, -5});
    NavMeshAgent* b = Walker({-5, 0, 0});
    NavMeshAgent* c = Walker({-5, 0, 5});
    EXPECT_TRUE(a->SetDestination({5, 0, -5}));
    EXPECT_TRUE(b->SetDestination({5, 0, 0}));
    EXPECT_FALSE(c->SetDestination({5, 0, 5}));
    EXPECT_FALSE(c->Warp({0, 0, 5}));
    Frames(60);
    EXPECT_LT(Flat(At(c), {-5, 0, 5}), 1e-4f);
    // Logged once, although the walker goes without a place for 60 frames and two of its calls are
    // refused.
    EXPECT_EQ(log.Count("navigation: 2 walkers are on the mesh already; walker2 stands still"), 1);
    // Once one leaves, the next frame finds room for it.
    a->gameObject()->SetActive(false);
    Frames(1);
    EXPECT_TRUE(c->SetDestination({5, 0, 5}));
    EXPECT_TRUE(Arrive(c));
}
