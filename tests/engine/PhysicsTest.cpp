/*
 * Tests triggers, overlap queries and the character controller by placing objects, stepping an
 * Engine one frame at a time and comparing what was heard. Listener components write each event as
 * a line of text into one journal owned by the fixture, and Take hands over and empties it, so
 * each expectation covers the time since the last Take. The order of the lines is part of what is
 * checked. Overlap results are held to hand-worked shapes and to a plain test of every pair. The
 * controller tests build on the same fixture with a player made before anything else.
 */
#include "engine/physics/Physics.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

// Writes every trigger event its object hears, with what the other side is.
struct Listener : Component {
    // Points at the fixture's journal and is set by Listen. Note uses it unchecked, so it must be
    // set before the first event arrives.
    std::vector<std::string>* journal = nullptr;
    void OnTriggerEnter(Collider* other) override { Note("enter", other); }
    void OnTriggerExit(Collider* other) override { Note("exit", other); }
    // Gives lines such as "pad enter body (3 Player)": the hearer, the event, the other object,
    // then the other collider's layer and tag.
    void Note(const char* what, Collider* other) {
        journal->push_back(gameObject()->name + " " + what + " " + other->gameObject()->name +
                           " (" + std::to_string(other->layer()) + " " + other->tag() + ")");
    }
};

struct PhysicsTest : ::testing::Test {
    Engine engine;
    // Shared by all listeners of a test, so the order of lines across objects is the order in
    // which the events were delivered.
    std::vector<std::string> journal;

    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine.Step(kFrame);
    }
    GameObject* Object(const std::string& name, glm::vec3 pos, int layer = 0,
                       const std::string& tag = "Untagged", GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        go->transform().SetLocalPosition(pos);
        go->layer = layer;
        go->tag = tag;
        return go;
    }
    Listener* Listen(GameObject* go) {
        auto* l = go->AddComponent<Listener>();
        l->journal = &journal;
        return l;
    }
    // A pad-like trigger box, listening.
    BoxCollider* Pad(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(2.0f)) {
        GameObject* go = Object(name, pos);
        auto* box = go->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = size;
        Listen(go);
        return box;
    }
    // The player's body: a solid sphere on layer 3 tagged "Player", listening.
    SphereCollider* Body(glm::vec3 pos, float radius = 0.5f) {
        GameObject* go = Object("body", pos, 3, "Player");
        auto* s = go->AddComponent<SphereCollider>();
        s->radius = radius;
        Listen(go);
        return s;
    }
    // Leaves the journal empty, so a call whose result is ignored serves to drop the events of the
    // setup.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

using Strings = std::vector<std::string>;

TEST_F(PhysicsTest, TriggerHearsABodyComeAndGoWithItsLayerAndTag) {
    Pad("pad", {0, 0, 0});
    SphereCollider* body = Body({5, 0, 0});
    Frames();
    EXPECT_TRUE(Take().empty());

    // The pad reaches x = 1 and the sphere, of radius 0.5, reaches back to 1.2 - 0.5 = 0.7, so
    // they overlap. The pad was made first and its side is told first.
    body->transform().SetLocalPosition({1.2f, 0, 0});
    Frames();
    EXPECT_EQ(Take(), (Strings{"pad enter body (3 Player)", "body enter pad (0 Untagged)"}));
    Frames(3);
    EXPECT_TRUE(Take().empty()) << "staying inside reports nothing";

    body->transform().SetLocalPosition({5, 0, 0});
    Frames();
    EXPECT_EQ(Take(), (Strings{"pad exit body (3 Player)", "body exit pad (0 Untagged)"}));
}

TEST_F(PhysicsTest, OverlapsAreTestedWhereTheLastFrameLeftTheColliders) {
    Pad("pad", {0, 0, 0});
    SphereCollider* body = Body({5, 0, 0});
    // Moved during Update: the physics stage of the same frame has already run.
    struct Mover : Component {
        void Update() override { transform().SetLocalPosition({0, 0, 0}); }
    };
    body->gameObject()->AddComponent<Mover>();
    Frames();
    EXPECT_TRUE(Take().empty());
    // The second frame's physics stage is the first to see the move, and each side then hears one
    // enter.
    Frames();
    EXPECT_EQ(Take().size(), 2u);
}

struct ShapeCase {
    const char* name;
    nlohmann::json a; // {"type", values..., "pos", "yaw", "scale"}
    nlohmann::json b;
    // The expected answer, worked out by hand from the two descriptions.
    bool overlap;
};

class ShapeOverlap : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

// Builds an object and its collider from one description. Placement keys that are absent leave the
// object unturned and unscaled at the origin, while a missing "type" throws. The values are loaded
// before the component is added, so it joins the scene with its final shape.
Collider* Build(const nlohmann::json& desc, const std::string& name) {
    GameObject* go = GameObject::Create(name);
    auto pos = desc.value("pos", std::vector<float>{0, 0, 0});
    go->transform().SetLocalPosition({pos[0], pos[1], pos[2]});
    go->transform().SetLocalEulerAngles({0, desc.value("yaw", 0.0f), 0});
    go->transform().SetLocalScale(glm::vec3(desc.value("scale", 1.0f)));
    auto c = ComponentRegistry::Create(desc.at("type").get<std::string>());
    c->Load(desc);
    return static_cast<Collider*>(go->AddComponent(std::move(c)));
}

TEST_P(ShapeOverlap, MatchesTheGeometry) {
    RegisterEngineComponents();
    const ShapeCase& c = GetParam();
    nlohmann::json a = c.a;
    // Two solid colliders make no pair, so one side has to be a trigger. It is always the first,
    // which is why the controller case puts its CharacterController second: that one stays solid
    // whatever it is told.
    a["isTrigger"] = true;
    Collider* ca = Build(a, "a");
    Collider* cb = Build(c.b, "b");
    Frames();
    EXPECT_EQ(PhysicsScene::Of(engine).AreOverlapping(ca, cb), c.overlap);
}

const nlohmann::json kSphere = {{"type", "SphereCollider"}, {"radius", 0.5}};
// Takes the base by value, so the shared kSphere stays as it is. Keys in more replace those of the
// same name.
nlohmann::json With(nlohmann::json base, const nlohmann::json& more) {
    base.update(more);
    return base;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeOverlap,
    ::testing::Values(
        ShapeCase{"SpheresApart", kSphere, With(kSphere, {{"pos", {0.9, 0, 0}}}), true},
        ShapeCase{"SpheresTouchingOnly", kSphere, With(kSphere, {{"pos", {1, 0, 0}}}), false},
        ShapeCase{"ScaleGrowsTheRadius", With(kSphere, {{"scale", 2}}),
                  With(kSphere, {{"pos", {1.4, 0, 0}}}), true},
        ShapeCase{"BoxFace",
                  {{"type", "BoxCollider"}, {"size", {2, 2, 2}}},
                  With(kSphere, {{"pos", {1.4, 0, 0}}}),
                  true},
        ShapeCase{"BoxFaceMissed",
                  {{"type", "BoxCollider"}, {"size", {2, 2, 2}}},
                  With(kSphere, {{"pos", {1.6, 0, 0}}}),
                  false},
        ShapeCase{"BoxCornerNear",
                  {{"type", "BoxCollider"}, {"size", {2, 2, 2}}},
                  With(kSphere, {{"pos", {1.3, 0, 1.3}}}),
                  true},
        ShapeCase{"BoxCornerMissed",
                  {{"type", "BoxCollider"}, {"size", {2, 2, 2}}},
                  With(kSphere, {{"pos", {1.4, 0, 1.4}}}),
                  false},
        ShapeCase{"BoxCenterOffset",
                  {{"type", "BoxCollider"}, {"center", {0, 0, 3}}},
                  With(kSphere, {{"pos", {0, 0, 3.8}}}),
                  true},
        ShapeCase{"YawedBeamAlongZ",
                  {{"type", "BoxCollider"}, {"size", {4, 1, 0.2}}, {"yaw", 90}},
                  With(kSphere, {{"pos", {0, 0, 1.8}}}),
                  true},
        ShapeCase{"YawedBeamNoLongerAlongX",
                  {{"type", "BoxCollider"}, {"size", {4, 1, 0.2}}, {"yaw", 90}},
                  With(kSphere, {{"pos", {1.8, 0, 0}}}),
                  false},
        ShapeCase{"YawedBoxCornerReachesABox",
                  {{"type", "BoxCollider"}, {"size", {2, 2, 2}}, {"yaw", 45}},
                  {{"type", "BoxCollider"}, {"pos", {1.8, 0, 0}}},
                  true},
        ShapeCase{"UnturnedBoxFallsShort",
                  {{"type", "BoxCollider"}, {"size", {2, 2, 2}}},
                  {{"type", "BoxCollider"}, {"pos", {1.8, 0, 0}}},
                  false},
        ShapeCase{"CapsuleTopCap",
                  {{"type", "CapsuleCollider"}, {"radius", 0.5}, {"height", 2}},
                  With(kSphere, {{"pos", {0, 1.4, 0}}}),
                  true},
        ShapeCase{"AboveTheCapsule",
                  {{"type", "CapsuleCollider"}, {"radius", 0.5}, {"height", 2}},
                  With(kSphere, {{"pos", {0, 1.9, 0}}}),
                  false},
        ShapeCase{"CapsuleSide",
                  {{"type", "CapsuleCollider"}, {"radius", 0.5}, {"height", 2}},
                  {{"type", "CapsuleCollider"}, {"pos", {0.9, 0.4, 0}}},
                  true},
        ShapeCase{"BoxOverTheCapsule",
                  {{"type", "CapsuleCollider"}, {"radius", 0.5}, {"height", 2}},
                  {{"type", "BoxCollider"}, {"pos", {0, 3, 0}}},
                  false},
        ShapeCase{"BoxOnTheCapsuleCap",
                  {{"type", "CapsuleCollider"}, {"radius", 0.5}, {"height", 2}},
                  {{"type", "BoxCollider"}, {"pos", {0.3, 1.2, 0}}},
                  true},
        ShapeCase{"ControllerBodyIsACapsule",
                  {{"type", "BoxCollider"}, {"size", {1, 1, 1}}, {"pos", {0, 1.4, 0}}},
                  {{"type", "CharacterController"}, {"radius", 0.5}, {"height", 2}},
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, EventsComeInCreationOrderOfThePairs) {
    Pad("padA", {0, 0, 0});
    Pad("padB", {0.5f, 0, 0});
    Body({20, 0, 0});
    Frames();
    Take(); // the two pads overlap each other
    // At 0.2 the body lies in both pads at once, so both pairs begin in the same frame and only
    // the creation order can decide which is told first.
    Engine::Current().Find("body")->transform().SetLocalPosition({0.2f, 0, 0});
    Frames();
    EXPECT_EQ(Take(), (Strings{"padA enter body (3 Player)", "body enter padA (0 Untagged)",
                               "padB enter body (3 Player)", "body enter padB (0 Untagged)"}));
}

TEST_F(PhysicsTest, SteppingFromOnePadOntoTheNextLeavesTheFirstBeforeEnteringTheSecond) {
    Pad("first", {0, 0, 0});
    Pad("second", {10, 0, 0});
    SphereCollider* body = Body({0, 0, 0});
    Frames();
    Take();
    // The jump ends one overlap and starts another within a single frame. Handlers rely on the
    // exits coming first, for instance when entering sets a value that leaving clears.
    body->transform().SetLocalPosition({10, 0, 0});
    Frames();
    EXPECT_EQ(Take(), (Strings{"first exit body (3 Player)", "body exit first (0 Untagged)",
                               "second enter body (3 Player)", "body enter second (0 Untagged)"}));
}

TEST_F(PhysicsTest, TwoTriggersReportEachOtherButTwoSolidBodiesDoNot) {
    BoxCollider* padA = Pad("padA", {0, 0, 0});
    Pad("padB", {0.5f, 0, 0});
    Frames();
    EXPECT_EQ(Take().size(), 2u);

    // The pair of pads goes on, as padB is still a trigger, so changing padA brings no event. The
    // wall also overlaps padA, but both are now solid and that pair is not reported.
    padA->isTrigger = false;
    GameObject* wall = Object("wall", {0.2f, 0, 0});
    wall->AddComponent<BoxCollider>();
    Listen(wall);
    Frames();
    const Strings events = Take();
    ASSERT_EQ(events.size(), 2u) << "only the solid wall meeting padB";
    EXPECT_EQ(events[0], "padB enter wall (0 Untagged)");
}

TEST_F(PhysicsTest, AnObjectsOwnCollidersAndThoseOfItsPartsNeverMeet) {
    BoxCollider* pad = Pad("pad", {0, 0, 0});
    // A second trigger in the same place on the same object: it overlaps the box, yet the two must
    // not report each other.
    pad->gameObject()->AddComponent<SphereCollider>()->isTrigger = true;
    GameObject* part = Object("part", {0, 0, 0}, 0, "Untagged", pad->gameObject());
    // Two levels below the pad, so the rule has to look up the whole chain of parents and not just
    // at the direct one.
    GameObject* piece = Object("piece", {0, 0, 0}, 0, "Untagged", part);
    piece->AddComponent<SphereCollider>();
    Listen(piece);
    Frames();
    EXPECT_TRUE(Take().empty());

    GameObject* neighbour = Object("neighbour", {0, 0, 0});
    neighbour->AddComponent<SphereCollider>();
    Frames();
    EXPECT_EQ(Take(),
              (Strings{"pad enter neighbour (0 Untagged)", "pad enter neighbour (0 Untagged)"}))
        << "each of the pad's two volumes meets an object that is not part of it";
}

TEST_F(PhysicsTest, OnlyActiveEnabledComponentsHearEvents) {
    BoxCollider* pad = Pad("pad", {0, 0, 0});
    // A second listener on the same object, writing to the same journal. If it were heard while
    // switched off, the pad's line would appear twice.
    auto* muted = Listen(pad->gameObject());
    muted->SetEnabled(false);
    Body({0, 0, 0});
    Frames();
    EXPECT_EQ(Take(), (Strings{"pad enter body (3 Player)", "body enter pad (0 Untagged)"}));
}

// Every way for a collider to drop out of the world while it overlaps a trigger.
struct DropOut {
    const char* name;
    void (*leave)(SphereCollider* body, GameObject* holder);
    void (*back)(SphereCollider* body, GameObject* holder);
};

class ColliderDropsOut : public PhysicsTest, public ::testing::WithParamInterface<DropOut> {};

TEST_P(ColliderDropsOut, WithoutAnExitAndEntersAgainWhenBackInside) {
    Pad("pad", {0, 0, 0});
    GameObject* holder = Object("holder", {0, 0, 0});
    SphereCollider* body = Body({0, 0, 0});
    // Lets the case that deactivates the parent take the body out without touching the body's own
    // state.
    body->gameObject()->SetParent(holder);
    Frames();
    Take();

    GetParam().leave(body, holder);
    Frames(2);
    EXPECT_TRUE(Take().empty()) << "no exit on either side";
    // The pair must be forgotten and not just kept silent, otherwise coming back inside would look
    // like staying and the enter expected below would not come.
    EXPECT_EQ(PhysicsScene::Of(engine).pairCount(), 0u);

    GetParam().back(body, holder);
    Frames();
    EXPECT_EQ(Take(), (Strings{"pad enter body (3 Player)", "body enter pad (0 Untagged)"}));
}

// The three ways act at different levels: the component, its own object, and the object above it.
INSTANTIATE_TEST_SUITE_P(
    Ways, ColliderDropsOut,
    ::testing::Values(
        DropOut{"ColliderSwitchedOff", [](SphereCollider* b, GameObject*) { b->SetEnabled(false); },
                [](SphereCollider* b, GameObject*) { b->SetEnabled(true); }},
        DropOut{"ObjectDeactivated",
                [](SphereCollider* b, GameObject*) { b->gameObject()->SetActive(false); },
                [](SphereCollider* b, GameObject*) { b->gameObject()->SetActive(true); }},
        DropOut{"ParentDeactivated", [](SphereCollider*, GameObject* h) { h->SetActive(false); },
                [](SphereCollider*, GameObject* h) { h->SetActive(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, DestroyedColliderLeavesWithoutAnExitAndIsForgotten) {
    Pad("pad", {0, 0, 0});
    SphereCollider* body = Body({0, 0, 0});
    Frames();
    Take();
    engine.Destroy(body->gameObject());
    Frames(2); // a stale pointer would be read here, after the object was freed
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(PhysicsScene::Of(engine).pairCount(), 0u);
    // The pad alone is left in the scene's list.
    EXPECT_EQ(PhysicsScene::Of(engine).colliders().size(), 1u);
}

TEST_F(PhysicsTest, ColliderSwitchedOffByAnEnterHandlerHearsNothingMoreThatFrame) {
    // The pad recycles whatever enters it, as a pickup does with a piece.
    struct Recycler : Component {
        void OnTriggerEnter(Collider* other) override {
            // The pads are triggers and could meet each other, so only the tagged body is
            // recycled.
            if (other->CompareTag("Player"))
                other->gameObject()->SetActive(false);
        }
    };
    BoxCollider* pad = Pad("pad", {0, 0, 0});
    pad->gameObject()->AddComponent<Recycler>();
    Pad("other", {0.5f, 0, 0});
    // Lets the two pads meet first, so that the journal read below holds nothing but what the body
    // causes.
    Frames();
    Take();
    Body({0.2f, 0, 0});
    Frames();
    EXPECT_EQ(Take(), (Strings{"pad enter body (3 Player)"}))
        << "the body is gone before it hears of the pad, and never meets the other pad";
    EXPECT_EQ(PhysicsScene::Of(engine).pairCount(), 1u) << "only the two pads";
}

// Volumes are kept from frame to frame; each of these changes, to the collider's own values or
// to any placement up its chain, written through a setter or straight into a field, must still
// reach the overlap tests of the next frame.
TEST_F(PhysicsTest, KeptVolumesFollowEveryChangeToTheirValuesAndPlacement) {
    // The pad hangs below arm, which hangs below base, so its place in the world depends on three
    // transforms.
    GameObject* base = Object("base", {0, 0, 0});
    GameObject* arm = Object("arm", {0, 0, 0}, 0, "Untagged", base);
    BoxCollider* pad = Pad("pad", {0, 0, 0});
    pad->gameObject()->SetParent(arm, false);
    pad->size = {1, 1, 1};
    SphereCollider* body = Body({3, 0, 0}, 0.5f);
    Frames();
    ASSERT_TRUE(Take().empty());

    struct Step {
        const char* what;
        std::function<void()> change;
        // An empty text means that the pad must hear nothing.
        const char* heard; // what the pad hears in the frame after
    };
    // The steps build on one another and must keep their order. The body's near edge is at x = 2.5
    // at first. A pad of size 5.5 reaches 2.75, and one of size 1 centred at 2.4 reaches 2.9, so
    // both enter. With the base turned, the arm's 2.4 along z becomes 2.4 along x, again up to
    // 2.9. Halving the scale brings that down to 1.45, out of reach until the body's radius of 2.5
    // moves its near edge to 0.5.
    const Step steps[] = {
        {"the pad grows",
         [&] {
             pad->size = {5.5f, 1, 1};
         },
         "pad enter body (3 Player)"},
        {"it shrinks back",
         [&] {
             pad->size = {1, 1, 1};
         },
         "pad exit body (3 Player)"},
        {"its centre moves",
         [&] {
             pad->center = {2.4f, 0, 0};
         },
         "pad enter body (3 Player)"},
        {"the arm moves away",
         [&] {
             arm->transform().SetLocalPosition({0, 0, 5});
         },
         "pad exit body (3 Player)"},
        {"the base turns the arm's offset round",
         [&] {
             arm->transform().SetLocalPosition({0, 0, 2.4f});
             pad->center = {0, 0, 0};
             base->transform().SetLocalEulerAngles({0, 90, 0}); // forward becomes +x
         },
         "pad enter body (3 Player)"},
        {"the base is scaled down", [&] { base->transform().SetLocalScale(glm::vec3(0.5f)); },
         "pad exit body (3 Player)"},
        {"the body grows", [&] { body->radius = 2.5f; }, "pad enter body (3 Player)"},
        {"the pad leaves for the world's origin", [&] { pad->gameObject()->SetParent(nullptr); },
         ""},
        {"the body itself moves off",
         [&] {
             const glm::vec3 at = body->transform().localPosition();
             body->transform().SetLocalPosition({9, at.y, at.z});
         },
         "pad exit body (3 Player)"},
    };
    for (const Step& step : steps) {
        step.change();
        Frames();
        Strings heard;
        // The body listens as well, so its lines are dropped and the pad's side alone is compared.
        for (const std::string& line : Take())
            if (line.rfind("pad ", 0) == 0)
                heard.push_back(line);
        EXPECT_EQ(heard, *step.heard ? Strings{step.heard} : Strings{}) << step.what;
        // Standing a while, both count as still before the next change, which must be seen all
        // the same.
        Frames(60);
        EXPECT_TRUE(Take().empty()) << step.what;
    }
}

// Whatever stands, moves, stops, starts again, grows, changes kind, is switched off and on or is
// destroyed, the overlaps the scene finds are those of testing every pair where the colliders
// stood before the frame.
TEST_F(PhysicsTest, OverlapsFoundAreThoseOfTestingEveryPairWhileThingsStandAndMove) {
    // Moves its object as a function of its own frame count. This happens in Update, after the
    // physics stage, so a new place counts from the next frame on.
    struct Walker : Component {
        std::function<void(Transform&, int)> path;
        int frame = 0;
        void Update() override { path(transform(), frame++); }
    };
    std::vector<BoxCollider*> pads;
    // Sixty pads of size 2 set 3 apart, so that neighbours leave a gap of 1. The pad at column x
    // and row z has the index x * 6 + z, which the changes below use: pads[12] is column 2, row 0,
    // at (6, 0, 0).
    for (int x = 0; x < 10; ++x)
        for (int z = 0; z < 6; ++z)
            pads.push_back(Pad("pad", {x * 3.0f, 0, z * 3.0f}));
    BoxCollider* zone = Pad("zone", {14, 0, 8}, {40, 4, 30}); // reaches over every pad
    GameObject* wall = Object("wall", {10, 0, -4});
    wall->AddComponent<BoxCollider>()->size = {12, 2, 1};
    auto walker = [&](const char* name, std::function<void(Transform&, int)> path) {
        SphereCollider* s = Body({0, 0, 0}, 0.6f);
        s->gameObject()->name = name;
        s->gameObject()->AddComponent<Walker>()->path = std::move(path);
        return s;
    };
    // Round and round the field, across it, and one that stops for a while and goes on.
    walker("round", [](Transform& t, int f) {
        t.SetLocalPosition({13.5f + 12 * std::cos(f * 0.02f), 0, 7.5f + 9 * std::sin(f * 0.02f)});
    });
    // Crosses from x = -3 to almost 33 in 240 frames and then jumps back to the start, so long
    // leaps are tested along with small steps.
    walker("across", [](Transform& t, int f) {
        t.SetLocalPosition({-3 + (f % 240) * 0.15f, 0, 4});
    });
    walker("pauses", [](Transform& t, int f) {
        // Counts up to 100, holds there for frames 100 to 199 and goes on from 100, so the body
        // rests at z = 5 and starts again without a jump.
        const int moving = f < 100 ? f : f < 200 ? 100 : f - 100;
        t.SetLocalPosition({6, 0, -5 + moving * 0.1f});
    });
    // A pair of triggers that both stand, for a pair of still colliders kept from frame to frame.
    Pad("twinA", {40, 0, 40});
    Pad("twinB", {40.5f, 0, 40});

    PhysicsScene& scene = PhysicsScene::Of(engine);
    struct Change {
        int frame;
        std::function<void()> apply;
    };
    // Fetched ahead of time so that the change at frame 300 needs no access to pads[17], whose
    // pointer must not be used once the object is destroyed.
    GameObject* doomed = pads[17]->gameObject();
    const Change changes[] = {
        {150,
         [&] {
             pads[3]->size = {5, 2, 5};
         }},
        {180, [&] { pads[8]->isTrigger = false; }},
        {210,
         [&] {
             pads[12]->transform().SetLocalPosition({6, 0, -1});
         }},
        {240, [&] { pads[20]->SetEnabled(false); }},
        {270, [&] { pads[20]->SetEnabled(true); }},
        {300, [&] { engine.Destroy(doomed); }},
        {330,
         [&] {
             zone->size = {10, 4, 10};
         }},
        {360, [&] { pads[30]->gameObject()->SetParent(wall, true); }},
    };
    for (int frame = 0; frame < 420; ++frame) {
        // Changes come before the expected pairs are worked out and before the step, so both sides
        // judge the same state.
        for (const Change& c : changes)
            if (c.frame == frame)
                c.apply();
        const std::vector<Collider*> all = scene.colliders();
        std::vector<std::pair<Collider*, Collider*>> expected;
        // Starting j after i visits each pair once and never sets a collider against itself.
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) {
                Collider* a = all[i];
                Collider* b = all[j];
                // Checked both ways, since either one may be the ancestor. This matters from frame
                // 360, when a pad becomes a child of the wall.
                const bool oneBody = a->gameObject()->IsChildOf(b->gameObject()) ||
                                     b->gameObject()->IsChildOf(a->gameObject());
                if ((a->actsAsTrigger() || b->actsAsTrigger()) && !oneBody &&
                    Overlaps(a->worldShape(), b->worldShape()))
                    expected.emplace_back(a, b);
            }
        // The step comes after the expected pairs are collected, because its physics stage runs
        // before the walkers move on. Testing the pairs afterwards would use places the scene has
        // not looked at yet.
        Frames();
        Take();
        // An equal count together with every expected pair being found means that the two sets are
        // the same, with no extra pair on the scene's side.
        EXPECT_EQ(scene.pairCount(), expected.size()) << "frame " << frame;
        for (const auto& [a, b] : expected)
            EXPECT_TRUE(scene.AreOverlapping(a, b))
                << "frame " << frame << ": " << a->gameObject()->name << " and "
                << b->gameObject()->name;
    }
}

TEST_F(PhysicsTest, OverlapSphereFindsCollidersOnTheMaskedLayers) {
    GameObject* a = Object("a", {0, 0, 0}, 3);
    a->AddComponent<SphereCollider>();
    GameObject* b = Object("b", {0.5f, 0, 0}, 7);
    b->AddComponent<BoxCollider>()->isTrigger = true;
    // On a layer that is asked for but 9 units away, so distance alone keeps it out.
    GameObject* far = Object("far", {9, 0, 0}, 3);
    far->AddComponent<SphereCollider>();

    auto all = Physics::OverlapSphere({0, 0, 0}, 1.0f);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->gameObject(), a);
    EXPECT_EQ(all[1]->gameObject(), b);
    // The mask has one bit for each layer, and bit 7 picks out b alone.
    auto layer7 = Physics::OverlapSphere({0, 0, 0}, 1.0f, 1u << 7);
    ASSERT_EQ(layer7.size(), 1u);
    EXPECT_EQ(layer7[0]->gameObject(), b);
    // The last argument leaves triggers out, and b, the one collider on layer 7, is a trigger.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1.0f, 1u << 7, false).empty());
}

TEST_F(PhysicsTest, ColliderValuesComeFromTheTemplateAndBadOnesAreRefused) {
    RegisterEngineComponents();
    auto c = ComponentRegistry::Create("BoxCollider");
    // Loaded without an object, so reading the values must not depend on a transform or a scene.
    c->Load({{"isTrigger", true}, {"center", {0, 1, 0}}, {"size", {2, 3, 4}}, {"enabled", false}});
    auto* box = static_cast<BoxCollider*>(c.get());
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(box->center, glm::vec3(0, 1, 0));
    EXPECT_EQ(box->size, glm::vec3(2, 3, 4));
    EXPECT_FALSE(box->enabled());

    EXPECT_THROW(ComponentRegistry::Create("SphereCollider")->Load({{"radius", -1}}),
                 std::exception);
    EXPECT_THROW(ComponentRegistry::Create("BoxCollider")->Load({{"size", {1, 1}}}),
                 std::exception);
    auto cc = ComponentRegistry::Create("CharacterController");
    // The value is accepted without an error but has no effect on how the controller acts.
    cc->Load({{"isTrigger", true}});
    EXPECT_FALSE(static_cast<Collider*>(cc.get())->actsAsTrigger()) << "a body is always solid";
}

TEST_F(PhysicsTest, ATemplateCopysTriggerTakesPartOnceTheCopyHasWoken) {
    RegisterEngineComponents();
    std::string error;
    auto pad = Templates::Parse("Prefab/test/pad", R"({
        "name": "pad", "position": [4, 0, 0],
        "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]}],
        "children": [{"name": "sign", "position": [0, 0, 0],
                      "components": [{"type": "SphereCollider", "isTrigger": true}]}]})",
                                error);
    // Stops the test here with the parser's message, as the pointer is dereferenced next.
    ASSERT_NE(pad, nullptr) << error;
    GameObject* copy = Templates::Instantiate(*pad);
    // Listens on the copy's root only. The sign has no listener, so it adds no line of its own,
    // while the body still reports entering it.
    Listen(copy);
    Body({4, 0, 0});
    Frames();
    EXPECT_EQ(Take(), (Strings{"pad enter body (3 Player)", "body enter pad (0 Untagged)",
                               "body enter sign (0 Untagged)"}))
        << "the pad and its own sign say nothing of each other";
}

// The character controller.

struct ControllerTest : PhysicsTest {
    CharacterController* player = nullptr;
    // Makes the player before any obstacle or pad, which is why its lines come first when it meets
    // one. With a height of 2 and the centre 1 above the transform, the body stands with its feet
    // at y = 0 and its head at y = 2.
    ControllerTest() {
        GameObject* go = Object("player", {0, 0, 0}, 3, "Player");
        player = go->AddComponent<CharacterController>();
        player->radius = 0.5f;
        player->height = 2.0f;
        player->center = {0, 1, 0};
        Listen(go);
    }
    glm::vec3 Pos() const { return player->transform().position(); }
    // Walks `frames` frames at `velocity` units per second.
    void Walk(glm::vec3 velocity, int frames) {
        for (int i = 0; i < frames; ++i) {
            // Move takes a distance and not a speed, so the velocity is scaled by the frame time.
            // The step that follows lets the triggers see the new place.
            player->Move(velocity * kFrame);
            Frames();
        }
    }
    GameObject* Wall(glm::vec3 pos, glm::vec3 size, float yaw = 0) {
        GameObject* go = Object("wall", pos);
        go->transform().SetLocalEulerAngles({0, yaw, 0});
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
};

TEST_F(ControllerTest, MovesFreelyInTheOpen) {
    // Move acts at once: the new position is read without stepping a frame.
    EXPECT_EQ(player->Move({1, 0, 2}), CollisionFlags::None);
    EXPECT_NEAR(Pos().x, 1, 1e-5);
    EXPECT_NEAR(Pos().z, 2, 1e-5);
}

TEST_F(ControllerTest, StopsAtAWallAndSlidesAlongIt) {
    Wall({2, 1, 0}, {1, 2, 20}); // face at x = 1.5
    // 60 frames at 8 units a second would cover 8 units, far past the wall, so the stop at 1.5 -
    // 0.5 = 1 is the wall's doing.
    Walk({8, 0, 0}, 60);
    EXPECT_NEAR(Pos().x, 1.0f, 1e-3) << "stops one radius short of the face";
    EXPECT_EQ(player->collisionFlags(), CollisionFlags::Sides);

    // Half a second at 8 along z makes 4 units. The push into the wall must not use up any of
    // that.
    Walk({8, 0, 8}, 30); // pushing into the wall at an angle
    EXPECT_NEAR(Pos().x, 1.0f, 1e-3);
    EXPECT_NEAR(Pos().z, 4.0f, 0.01) << "the part along the wall is kept";
}

TEST_F(ControllerTest, SlidesRoundARoundObstacle) {
    GameObject* post = Object("post", {2, 1, 0.3f});
    post->AddComponent<SphereCollider>()->radius = 0.5f;
    // The two radii add up to 1 and the post's centre is 0.3 to the side, so the walk along x
    // meets it off centre and is turned towards negative z. Unhindered it would reach x = 4.
    Walk({4, 0, 0}, 60);
    EXPECT_GT(Pos().x, 3.0f) << "went round the post";
    EXPECT_LT(Pos().z, 0.0f) << "on the side away from its centre";
}

TEST_F(ControllerTest, StopsAtATurnedWall) {
    Wall({0, 1, 3}, {20, 2, 1}, 90); // turned a quarter: now a wall across x at x = 0 +- 0.5
    player->transform().SetLocalPosition({-3, 0, 3});
    // The near face is at x = -0.5, and one radius before it is -1. Had the turn been ignored, the
    // wall would lie along the player's path instead of across it.
    Walk({8, 0, 0}, 60);
    EXPECT_NEAR(Pos().x, -1.0f, 1e-3);
}

TEST_F(ControllerTest, IsNotBlockedByTriggersItsOwnPartsOrWhatIsOverhead) {
    Pad("pad", {2, 0, 0});
    GameObject* part = Object("part", {0.8f, 1, 0}, 3, "Player", player->gameObject());
    part->AddComponent<BoxCollider>();
    // The beam spans y from 3 to 4 and the player's head is at 2, so the height has to be taken
    // into account for the way to be free.
    Wall({4, 3.5f, 0}, {1, 1, 20}); // a beam above the head
    EXPECT_EQ(player->Move({6, 0, 0}), CollisionFlags::None);
    EXPECT_NEAR(Pos().x, 6, 1e-5);
}

TEST_F(ControllerTest, AFastMoveDoesNotPassThroughAThinWall) {
    Wall({3, 1, 0}, {0.1f, 2, 20});
    // A single move of 10 ends far beyond a wall only 0.1 thick, so checking the end point alone
    // would miss it. The path between has to be tested.
    player->Move({10, 0, 0});
    EXPECT_LT(Pos().x, 3.0f);
}

TEST_F(ControllerTest, SwitchedOffItNeitherMovesNorCollidesAndTheTransformPlacesIt) {
    Wall({2, 1, 0}, {1, 2, 20});
    player->SetEnabled(false);
    EXPECT_EQ(player->Move({5, 0, 0}), CollisionFlags::None);
    EXPECT_EQ(Pos(), glm::vec3(0, 0, 0));
    // Put beyond the wall, whose far face is at x = 2.5. If the controller kept a position of its
    // own from before, the next move would start from 0 and not from 5.
    player->transform().SetPosition({5, 0, 0}); // the teleport
    player->SetEnabled(true);
    player->Move({1, 0, 0});
    EXPECT_NEAR(Pos().x, 6, 1e-5) << "carries on from where it was put";
}

TEST_F(ControllerTest, TheBodyWalksIntoATriggerAndOutAgain) {
    Pad("pad", {3, 0, 0});
    Frames();
    Walk({8, 0, 0}, 15); // the body's edge passes x = 2 on the last of these
    // The player's body was made first, so its side hears first.
    EXPECT_EQ(Take(), (Strings{"player enter pad (0 Untagged)", "pad enter player (3 Player)"}));
    // 25 more steps of 8 / 60 bring the centre from x = 2 to 5.33 and the trailing edge to 4.83,
    // past the pad's far face at 4.
    Walk({8, 0, 0}, 25);
    EXPECT_EQ(Take(), (Strings{"player exit pad (0 Untagged)", "pad exit player (3 Player)"}));
}

TEST_F(ControllerTest, TwoControllersBlockEachOther) {
    GameObject* other = Object("other", {3, 0, 0});
    auto* cc = other->AddComponent<CharacterController>();
    // Raised like the player's centre, so that the two bodies stand level.
    cc->center = {0, 1, 0};
    // Unblocked, the walk would cover 4 units and pass the other body at x = 3. It must stop a
    // full unit short of that centre, half of it being the player's own radius.
    Walk({8, 0, 0}, 30);
    EXPECT_NEAR(Pos().x, 2.0f, 1e-3);
}

} // namespace
