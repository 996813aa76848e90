/*
 * Checks the behaviour that users of a scene rely on: lookup by path, component callbacks,
 * parenting and world placement, destruction, and queries by type. Every test runs in a fixture
 * with its own engine, and objects made with GameObject::Create turn up in that engine without
 * being handed it. The callback tests attach a recording component and compare the exact sequence
 * it wrote to the fixture's journal. Two placement tests instead compare what Transform reports
 * with a matrix multiplied out anew. Frames run only where a test calls Step, so an effect seen
 * without one happened inside the call just made.
 */
#include "engine/core/Engine.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Records every callback it gets, in order, into a shared journal.
struct Recorder : Component {
    // Not owned. Several recorders may point at the same journal, which is what makes the order
    // between objects visible.
    std::vector<std::string>* journal = nullptr;
    std::string id;
    // The journal has to arrive through the constructor: on an active object AddComponent runs
    // Awake before it returns, so a pointer assigned afterwards would still be null when Awake
    // pushes to it.
    Recorder(std::vector<std::string>* j, std::string i) : journal(j), id(std::move(i)) {}
    void Awake() override { journal->push_back(id + ".Awake"); }
    void OnEnable() override { journal->push_back(id + ".OnEnable"); }
    void Start() override { journal->push_back(id + ".Start"); }
    void Update() override { journal->push_back(id + ".Update"); }
    void LateUpdate() override { journal->push_back(id + ".LateUpdate"); }
    void OnDisable() override { journal->push_back(id + ".OnDisable"); }
};

// An object's world placement worked out from scratch, from the local values of its chain alone.
glm::mat4 PlacementFromScratch(const GameObject* go) {
    glm::mat4 m(1.0f);
    // Climbs from the object to its root and multiplies each parent in on the left, so a point
    // meets the object's own scale, rotation and translation first and the root's last.
    for (const GameObject* g = go; g; g = g->parent()) {
        const Transform& t = g->transform();
        m = glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
            glm::scale(glm::mat4(1.0f), t.localScale()) * m;
    }
    return m;
}

struct SceneTest : ::testing::Test {
    Engine engine;
    std::vector<std::string> journal;
};

} // namespace

TEST_F(SceneTest, ChildLookupBySlashPathFindsNestedAndMissesQuietly) {
    GameObject* root = GameObject::Create("root");
    GameObject* bar = GameObject::Create("bar", root);
    GameObject* btn = GameObject::Create("Btn", bar);
    GameObject* up = GameObject::Create("UpgradeBtn", btn);
    // The path is relative to the object searched, so root's own name is left out here, while
    // Path() and the engine-wide Find both start with it.
    EXPECT_EQ(root->Find("bar/Btn/UpgradeBtn"), up);
    EXPECT_EQ(root->Find("bar"), bar);
    EXPECT_EQ(root->Find("bar/Nope"), nullptr);
    EXPECT_EQ(root->Find(""), nullptr);
    EXPECT_EQ(up->Path(), "root/bar/Btn/UpgradeBtn");
    // Only btn is switched off, yet the scene-wide search below loses UpgradeBtn too: an object
    // counts as active only if its parents are.
    btn->SetActive(false);
    EXPECT_EQ(root->Find("bar/Btn/UpgradeBtn"), up) << "lookup by path sees inactive children";
    EXPECT_EQ(engine.Find("root/bar/Btn/UpgradeBtn"), nullptr)
        << "scene-wide find sees active only";
    EXPECT_EQ(engine.Find("root/bar"), bar);
}

TEST_F(SceneTest, LifecycleRunsAwakeEnableStartUpdateLateInFrameOrder) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Recorder>(&journal, "a");
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    journal.clear();
    // Start waits for the first frame after the component is enabled, and then runs ahead of
    // Update within that same frame.
    engine.Step(1.0f / 60);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}));
    journal.clear();
    go->SetActive(false);
    // This frame must leave no trace: the journal checked below holds just the OnDisable from
    // before it and the OnEnable from after it.
    engine.Step(1.0f / 60);
    go->SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
}

TEST_F(SceneTest, InactiveObjectWakesOnFirstActivation) {
    GameObject* parent = GameObject::Create("p");
    parent->SetActive(false);
    GameObject* child = GameObject::Create("c", parent);
    // With an inactive parent, AddComponent holds back even Awake. Activating the parent later
    // delivers Awake and OnEnable to the child, whose own active flag was never touched.
    child->AddComponent<Recorder>(&journal, "c");
    EXPECT_TRUE(journal.empty());
    engine.Step(0.1f);
    EXPECT_TRUE(journal.empty()) << "no Start for an inactive object";
    parent->SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
}

TEST_F(SceneTest, BatchWakesParentBeforeChildrenAfterWholeTreeExists) {
    engine.BeginBatch();
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", root);
    // The child's recorder is added before the root's on purpose, so the expected order can come
    // only from the tree and not from the order of adding.
    child->AddComponent<Recorder>(&journal, "child");
    root->AddComponent<Recorder>(&journal, "root");
    EXPECT_TRUE(journal.empty());
    // Waking starts at the object passed in and finishes Awake and OnEnable on it before going
    // down to its children.
    engine.EndBatch(root);
    EXPECT_EQ(journal, (std::vector<std::string>{"root.Awake", "root.OnEnable", "child.Awake",
                                                 "child.OnEnable"}));
}

TEST_F(SceneTest, WorldPlacementFollowsParentsAndSurvivesReparenting) {
    GameObject* parent = GameObject::Create("p");
    parent->transform().SetLocalPosition({10, 0, 0});
    parent->transform().SetLocalEulerAngles({0, 90, 0});
    GameObject* child = GameObject::Create("c", parent);
    // The parent's yaw of 90 turns the local offset (0, 0, 1) into (1, 0, 0), and adding the
    // parent's position (10, 0, 0) gives (11, 0, 0).
    child->transform().SetLocalPosition({0, 0, 1}); // one unit forward of a parent facing +x
    const glm::vec3 w = child->transform().position();
    EXPECT_NEAR(w.x, 11.0f, 1e-5);
    EXPECT_NEAR(w.z, 0.0f, 1e-5);

    GameObject* other = GameObject::Create("o");
    other->transform().SetLocalPosition({0, 5, 0});
    // Passing true keeps the world placement and rewrites the local one: world (11, 0, 0) under a
    // parent at (0, 5, 0) becomes local (11, -5, 0), and the yaw of 90 that came from the old
    // parent is now the child's own.
    child->SetParent(other, true);
    EXPECT_NEAR(child->transform().position().x, 11.0f, 1e-4);
    EXPECT_NEAR(child->transform().localPosition().y, -5.0f, 1e-4);
    EXPECT_NEAR(child->transform().eulerAngles().y, 90.0f, 1e-3);

    // Passing false does the reverse: local (11, -5, 0) stays as it is, so under the turned parent
    // the child lands at world (10, -5, -11).
    child->SetParent(parent, false);
    EXPECT_NEAR(child->transform().localPosition().x, 11.0f, 1e-4) << "local placement kept";
}

TEST_F(SceneTest, EulerAnglesApplyZThenXThenYAndRoundTrip) {
    // The last case is the one that pins the order. Pitching 30 first gives (0, -0.5, 0.866),
    // which the yaw of 90 swings to (0.866, -0.5, 0); with the yaw first, forward would lie on the
    // x axis and the pitch would not change it.
    struct Case {
        glm::vec3 euler;
        glm::vec3 forward;
    } cases[] = {
        {{0, 90, 0}, {1, 0, 0}}, // positive yaw turns clockwise seen from above
        {{0, -90, 0}, {-1, 0, 0}},
        {{90, 0, 0}, {0, -1, 0}}, // positive pitch looks down
        {{30, 90, 0}, {0.8660254f, -0.5f, 0}},
    };
    for (auto& c : cases) {
        const glm::vec3 f = Transform::EulerToQuat(c.euler) * glm::vec3(0, 0, 1);
        EXPECT_NEAR(f.x, c.forward.x, 1e-5);
        EXPECT_NEAR(f.y, c.forward.y, 1e-5);
        EXPECT_NEAR(f.z, c.forward.z, 1e-5);
    }
    // Roll leaves the forward vector alone, so the cases above cannot see it; this round trip
    // does. It also fixes the range of the yaw, which must come back as 200 and not as the equal
    // angle -160.
    const glm::vec3 e = Transform::QuatToEuler(Transform::EulerToQuat({20, 200, 45}));
    EXPECT_NEAR(e.x, 20, 1e-3);
    EXPECT_NEAR(e.y, 200, 1e-3);
    EXPECT_NEAR(e.z, 45, 1e-3);
}

TEST_F(SceneTest, SiblingOrderCanBeChanged) {
    GameObject* p = GameObject::Create("p");
    GameObject* a = GameObject::Create("a", p);
    GameObject* b = GameObject::Create("b", p);
    GameObject* c = GameObject::Create("c", p);
    // The order goes from a, b, c to b, c, a here, and to c, b, a once c is put first, which
    // leaves a at index 2.
    a->SetAsLastSibling();
    EXPECT_EQ(p->GetChild(0), b);
    EXPECT_EQ(p->GetChild(2), a);
    c->SetAsFirstSibling();
    EXPECT_EQ(p->GetChild(0), c);
    EXPECT_EQ(a->GetSiblingIndex(), 2);
}

TEST_F(SceneTest, DestroyedObjectIsGoneAfterTheFrame) {
    GameObject* go = GameObject::Create("doomed");
    go->AddComponent<Recorder>(&journal, "d");
    engine.Step(0.01f);
    journal.clear();
    // No Step or flush follows, so the checks below require OnDisable to have run and the object
    // and its component to be out of the engine's lists by the time Destroy returns.
    engine.Destroy(go);
    EXPECT_EQ(journal, (std::vector<std::string>{"d.OnDisable"}));
    EXPECT_EQ(engine.Find("doomed"), nullptr);
    EXPECT_TRUE(engine.components().empty());
}

TEST_F(SceneTest, DestroyHookSeesTheMarkedSubtreeBeforeItIsFreed) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", root);
    std::vector<std::string> seen;
    // The hook is called once per Destroy with the top of the subtree, not once per object: the
    // child shows up only through its destroyed mark, which is already set by then.
    engine.AddDestroyHook([&](GameObject* go) {
        // Still readable here: the objects are freed only after every hook ran.
        seen.push_back(go->name + (child->destroyed() ? " child marked" : " child live"));
    });
    engine.Destroy(root);
    EXPECT_EQ(seen, (std::vector<std::string>{"root child marked"}));
    EXPECT_TRUE(engine.roots().empty());
    // Destroy also accepts components, so the cast says which kind of null pointer is meant.
    engine.Destroy(static_cast<GameObject*>(nullptr));
    EXPECT_EQ(seen.size(), 1u) << "nothing destroyed, nothing reported";
}

// The frame calls only the components whose class has the method, so it must find the method
// wherever the class got it: from a base class, or with Component as its second base.
TEST_F(SceneTest, FrameMethodsReachInheritedAndSecondBaseOverrides) {
    struct Counting : Component {
        int* updates = nullptr;
        void Update() override { ++*updates; }
    };
    struct Inherits : Counting {};
    struct Other {
        virtual ~Other() = default;
        virtual void Tick() {}
        int pad = 0;
    };
    // Other comes first and has a vtable and data of its own, so on common ABIs the Component part
    // does not sit at the start of the object. A call made without adjusting the pointer would
    // miss LateUpdate.
    struct SecondBase : Other, Component {
        int* lates = nullptr;
        void LateUpdate() override { ++*lates; }
    };
    struct Neither : Component {};
    int updates = 0, lates = 0;
    GameObject* go = GameObject::Create("go");
    // Setting the counter after AddComponent is early enough, because Update first runs in Step.
    go->AddComponent<Counting>()->updates = &updates;
    go->AddComponent<Neither>();
    go->AddComponent<Inherits>()->updates = &updates;
    go->AddComponent<SecondBase>()->lates = &lates;
    engine.Step(0.1f);
    engine.Step(0.1f);
    // Two components with an Update, one direct and one inherited, over two frames make 4; the
    // single LateUpdate makes 2.
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(lates, 2);
}

// The world placement is kept between reads; whatever changes up the chain (a move, a turn, a
// scale, a new parent) the next read must give what working the chain out from scratch gives.
TEST_F(SceneTest, KeptWorldPlacementFollowsEveryChangeUpTheChain) {
    GameObject* top = GameObject::Create("top");
    GameObject* mid = GameObject::Create("mid", top);
    GameObject* leaf = GameObject::Create("leaf", mid);
    GameObject* elsewhere = GameObject::Create("elsewhere");
    elsewhere->transform().SetLocalPosition({-4, 1, 2});
    elsewhere->transform().SetLocalEulerAngles({0, 45, 0});
    top->transform().SetLocalPosition({1, 2, 3});
    mid->transform().SetLocalPosition({0, 0, 2});
    mid->transform().SetLocalEulerAngles({0, 90, 0});
    leaf->transform().SetLocalPosition({1, 0, 0});

    auto setAxis = [](GameObject* go, int axis, float value) {
        // Edits a copy and writes the whole vector back, so that the change goes through the
        // setter.
        glm::vec3 p = go->transform().localPosition();
        p[axis] = value;
        go->transform().SetLocalPosition(p);
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes build on each other, so their order matters: the later ones start from the
    // parents, turns and scales the earlier ones left.
    const Change changes[] = {
        {"top moved",
         [&] {
             // At the start mid's yaw of 90 turns the leaf's (1, 0, 0) into (0, 0, -1), so the
             // leaf stands at (1, 2, 4); this move must take it to (6, 2, 4).
             top->transform().SetLocalPosition(top->transform().localPosition() +
                                               glm::vec3(5, 0, 0));
         }},
        {"top turned",
         [&] {
             top->transform().SetLocalEulerAngles({0, 30, 0});
         }},
        {"mid scaled",
         [&] {
             mid->transform().SetLocalScale({2, 2, 2});
         }},
        {"mid placed in the world",
         [&] {
             mid->transform().SetPosition({7, 0, 7});
         }},
        {"leaf moved under another parent", [&] { leaf->SetParent(elsewhere, false); }},
        {"new parent moved", [&] { setAxis(elsewhere, 1, 3); }},
        {"back under mid keeping its place", [&] { leaf->SetParent(mid, true); }},
        {"made a root", [&] { leaf->SetParent(nullptr, false); }},
        {"a root moved", [&] { setAxis(leaf, 2, -1); }},
    };
    for (const Change& c : changes) {
        // Without this read there might be no kept placement to go stale, and the read after the
        // change would prove nothing.
        const glm::vec3 before = leaf->transform().position(); // keeps the placement
        c.apply();
        const glm::mat4 expected = PlacementFromScratch(leaf);
        const glm::vec3 p = leaf->transform().position();
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], expected[3][k], 1e-4) << c.what;
        EXPECT_NE(p, before) << c.what << ": the change should move the leaf";
        const glm::mat4 m = leaf->transform().localToWorldMatrix();
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row)
                EXPECT_NEAR(m[col][row], expected[col][row], 1e-4) << c.what;
        // Going from world to local is checked separately, with a point one unit above the leaf,
        // since an inverse could be out of date even when the matrix is right.
        const glm::vec3 back = leaf->transform().InverseTransformPoint(p + glm::vec3(0, 1, 0));
        const glm::vec3 up =
            glm::vec3(glm::inverse(expected) * glm::vec4(p + glm::vec3(0, 1, 0), 1));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], up[k], 1e-4) << c.what;
    }
}

// What keeps something made from a placement (a collider's volume) goes by its version: it must
// change for every move of the object or of any parent, and for nothing else, so that what
// stands costs nothing and what moved is never missed.
TEST_F(SceneTest, PlacementVersionChangesWithItsChainAndNothingElse) {
    GameObject* top = GameObject::Create("top");
    GameObject* mid = GameObject::Create("mid", top);
    GameObject* leaf = GameObject::Create("leaf", mid);
    GameObject* side = GameObject::Create("side", top);
    GameObject* other = GameObject::Create("other");
    top->transform().SetLocalPosition({1, 0, 2});
    mid->transform().SetLocalPosition({0, 0, 2});
    leaf->transform().SetLocalPosition({1, 0, 0});
    side->transform().SetLocalPosition({-1, 0, 0});
    other->transform().SetLocalPosition({5, 0, 5});
    GameObject* const all[] = {top, mid, leaf, side, other};

    struct Case {
        const char* what;
        std::function<void()> apply;
        std::vector<GameObject*> moved;
    };
    // Each case lists every object whose version must change; those left out must keep theirs.
    // State carries over from case to case, so a value counts as a change only against what the
    // earlier cases wrote.
    const Case cases[] = {
        {"nothing written", [] {}, {}},
        {"a value written again unchanged",
         [&] {
             leaf->transform().SetLocalPosition({1, 0, 0});
             // Nothing has turned mid yet, so writing its own angles back leaves its rotation as
             // it was.
             mid->transform().SetLocalEulerAngles(mid->transform().localEulerAngles());
             top->transform().SetLocalScale({1, 1, 1});
         },
         {}},
        {"the leaf moved",
         [&] {
             leaf->transform().SetLocalPosition({2, 0, 0});
         },
         {leaf}},
        {"the middle turned",
         [&] {
             mid->transform().SetLocalEulerAngles({0, 90, 0});
         },
         {mid, leaf}},
        {"the top scaled",
         [&] {
             top->transform().SetLocalScale({2, 2, 2});
         },
         {top, mid, leaf, side}},
        {"the middle moved twice, its leaf read in between",
         [&] {
             mid->transform().SetLocalPosition({0, 1, 2});
             (void)leaf->transform().position();
             // The read in between brings the leaf up to date with the first move, so this second
             // write has to make it out of date again.
             mid->transform().SetLocalPosition({0, 3, 2});
         },
         {mid, leaf}},
        {"the middle moved, then the top before anything was read",
         [&] {
             mid->transform().SetLocalPosition({0, 1, 2});
             (void)mid->transform().position();
             // At this point mid has been read since its move but the leaf has not. The move of
             // top must still reach all of them, through mid and also along the side branch.
             top->transform().SetLocalPosition({4, 0, 0});
         },
         {top, mid, leaf, side}},
        {"the leaf put under another object that had moved",
         [&] {
             other->transform().SetLocalPosition({6, 0, 5});
             // The leaf leaves top's chain here, so the last case and any added after it must not
             // expect it to follow top or mid.
             leaf->SetParent(other, false);
         },
         {leaf, other}},
        {"a side branch turned with the world rotation setter",
         [&] {
             side->transform().SetRotation(Transform::EulerToQuat({0, 45, 0}));
         },
         {side}},
    };
    for (const Case& c : cases) {
        std::vector<uint64_t> before;
        for (const GameObject* go : all)
            before.push_back(go->transform().worldVersion());
        c.apply();
        for (size_t i = 0; i < std::size(all); ++i) {
            const GameObject* go = all[i];
            const bool moved = std::find(c.moved.begin(), c.moved.end(), go) != c.moved.end();
            // Versions are compared only for being different; nothing here relies on them growing
            // or on how far they jump.
            EXPECT_EQ(go->transform().worldVersion() != before[i], moved)
                << c.what << ": " << go->name;
            // A version that changes correctly is not enough, so the position is also checked
            // against the chain, including for objects that should have stayed put.
            const glm::mat4 expected = PlacementFromScratch(go);
            const glm::vec3 p = go->transform().position();
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[k], expected[3][k], 1e-4) << c.what << ": " << go->name;
        }
    }
}

namespace {
// Two empty types that differ only in identity, so a query that mixed up types would return the
// wrong component.
struct Marker : Component {};
struct OtherMarker : Component {};
} // namespace

TEST_F(SceneTest, TypedQueriesFollowComponentsAddedActivatedAndFreed) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    Marker* first = a->AddComponent<Marker>();
    b->AddComponent<OtherMarker>();
    EXPECT_EQ(engine.ComponentsOfType<Marker>(), std::vector<Marker*>{first});
    EXPECT_EQ(engine.FindObjectsOfType<Marker>(), std::vector<Marker*>{first});

    // Asked again after a change, the kept list is made again.
    Marker* second = b->AddComponent<Marker>();
    // The results are compared as ordered lists: components come back in the order they were
    // added.
    EXPECT_EQ(engine.FindObjectsOfType<Marker>(), (std::vector<Marker*>{first, second}));
    b->SetActive(false);
    EXPECT_EQ(engine.FindObjectsOfType<Marker>(), std::vector<Marker*>{first})
        << "an inactive object's components are not found";
    EXPECT_EQ(engine.ComponentsOfType<Marker>().size(), 2u) << "but still listed";
    b->SetActive(true);

    // Destroys just the component; its object stays in the scene.
    engine.Destroy(first);
    EXPECT_EQ(engine.FindObjectsOfType<Marker>(), std::vector<Marker*>{second})
        << "a destroyed component is gone at once";
    // Destroying the object takes both of its components along, which is why the queries for both
    // types must end up empty. The pointer in second must not be used from here on.
    engine.Destroy(b);
    engine.FlushDestroyed();
    EXPECT_TRUE(engine.ComponentsOfType<Marker>().empty());
    EXPECT_TRUE(engine.FindObjectsOfType<OtherMarker>().empty());
}
