// The order in which a frame calls a small scene, written down callback by callback through
// several frames while objects are created, switched, moved and destroyed from inside them. The
// journal is the frame order the whole game relies on: a change to how the engine finds the
// components to call must leave it exactly as it is.
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kDt = 0.125f; // exact in binary, so times and clip positions add up exactly

using Strings = std::vector<std::string>;

// Writes down every callback it gets as "<frame> <id>.<callback>", then runs whatever the scene
// asks of it at that moment.
struct Actor : Component {
    Strings* journal = nullptr;
    std::string id;
    std::map<std::string, std::function<void()>>* script = nullptr;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnTriggerEnter(Collider* other) override {
        Note("Enter(" + other->gameObject()->name + ")");
    }
    void OnTriggerExit(Collider* other) override {
        Note("Exit(" + other->gameObject()->name + ")");
    }
    void OnAnimationEvent(const std::string& name) override { Note("Event(" + name + ")"); }

    void Note(const std::string& what) {
        const std::string line = std::to_string(Time::frameCount()) + " " + id + "." + what;
        journal->push_back(line);
        if (auto it = script->find(line); it != script->end())
            it->second();
    }
};

struct FrameOrderTest : ::testing::Test {
    // The journal and the script outlive the engine, whose end still tells the scene.
    Strings journal;
    std::map<std::string, std::function<void()>> script;
    Engine engine;

    Actor* Act(GameObject* go, const std::string& id) {
        auto a = std::make_unique<Actor>();
        a->journal = &journal;
        a->id = id;
        a->script = &script;
        return static_cast<Actor*>(go->AddComponent(std::move(a)));
    }
    void Note(const std::string& what) {
        journal.push_back(std::to_string(Time::frameCount()) + " " + what);
    }
    // The journal as one line a frame, its entries in order, separated by spaces.
    Strings ByFrame() const {
        Strings out;
        for (const std::string& line : journal) {
            const size_t space = line.find(' ');
            const size_t frame = std::stoul(line.substr(0, space));
            if (out.size() <= frame)
                out.resize(frame + 1);
            std::string& entries = out[frame];
            if (!entries.empty())
                entries += ' ';
            entries.append(line, space + 1);
        }
        return out;
    }
};

// A clip a quarter of a second long that loops, with its event half-way: at kDt it fires on
// every other frame, from the first.
const nlohmann::json kLoop = nlohmann::json::parse(R"({
  "layers": [{"name": "Base", "states": [
    {"name": "Loop", "length": 0.25, "loop": true, "events": [{"time": 0.5, "name": "Hit"}]}]}]})");

} // namespace

TEST_F(FrameOrderTest, CallbacksComeInTheSameOrderThroughCreationSwitchingAndDestruction) {
    GameObject* a = GameObject::Create("A");
    Act(a, "A");
    GameObject* a1 = GameObject::Create("A1", a);
    Act(a1, "a1");
    Act(a, "A+"); // a second component on A, made after its child's
    GameObject* g = GameObject::Create("G");
    g->SetActive(false);
    Actor* gActor = Act(g, "G");
    GameObject* b = GameObject::Create("B");
    Act(b, "B");
    auto animator = std::make_unique<Animator>();
    animator->Load(kLoop);
    b->AddComponent(std::move(animator));
    GameObject* c = GameObject::Create("C");
    Act(c, "C");
    auto* pad = c->AddComponent<BoxCollider>();
    pad->isTrigger = true;
    GameObject* d = GameObject::Create("D");
    d->transform().SetLocalPosition({5, 0, 0});
    Act(d, "D");
    d->AddComponent<SphereCollider>();
    GameObject* holder = GameObject::Create("H");
    holder->SetActive(false);

    TweenPtr tween;
    script = {
        // Timed calls and a tween, begun from a Start.
        {"1 A.Start",
         [&] {
             a->GetComponent<Actor>()->Invoke("once", 0.25f, [&] { Note("once"); });
             a->GetComponent<Actor>()->InvokeRepeating("tick", 0.125f, 0.25f,
                                                       [&] { Note("tick"); });
             tween = DOValue(0, 1, 0.3f, [&](float) { Note("tween"); })->OnComplete([&] {
                 Note("tween.done");
                 Engine::Current().Destroy(b); // from a tween's callback
             });
         }},
        // D walks into the pad; the physics of the next frame sees it there.
        {"1 D.Update",
         [&] {
             d->transform().SetLocalPosition({0, 0, 0});
         }},
        // Made during Update: wakes at once, starts next frame.
        {"2 B.Update", [&] { Act(GameObject::Create("E"), "E"); }},
        // Re-parented under an inactive object by a trigger callback: switched off, and its own
        // side of the event is never told.
        {"2 C.Enter(D)", [&] { d->SetParent(holder); }},
        // Switched off ahead of its turn: no Update this frame.
        {"3 A.Update", [&] { c->SetActive(false); }},
        // Made during the start pass: starts in the same pass, behind its maker.
        {"3 E.Start", [&] { Act(GameObject::Create("F"), "F"); }},
        // Woken after the start pass, by a later component: starts next frame.
        {"3 F.Update", [&] { g->SetActive(true); }},
        // Destroyed ahead of its turn in LateUpdate.
        {"3 A.LateUpdate", [&] { Engine::Current().Destroy(a1); }},
        // Back under the scene: it is switched on and its turn this frame still comes.
        {"4 A.Update", [&] { d->SetParent(nullptr); }},
        // Switched on after its turn: no Update, but LateUpdate this frame.
        {"4 D.Update", [&] { c->SetActive(true); }},
        {"4 G.Start", [&] { gActor->SetEnabled(false); }},
        // A component added to a live object in LateUpdate.
        {"4 A+.LateUpdate", [&] { Act(a, "A++"); }},
        {"5 A.Update", [&] { gActor->SetEnabled(true); }},
        // Destroyed by the other side's trigger callback.
        {"5 C.Enter(D)", [&] { Engine::Current().Destroy(d); }},
    };

    for (int f = 0; f < 6; ++f)
        engine.Step(kDt);

    // One line a frame; frame 0 is the set-up outside any frame.
    const Strings expected = {
        "A.Awake A.OnEnable a1.Awake a1.OnEnable A+.Awake A+.OnEnable B.Awake B.OnEnable C.Awake "
        "C.OnEnable D.Awake D.OnEnable",
        "A.Start a1.Start A+.Start B.Start C.Start D.Start A.Update a1.Update A+.Update B.Update "
        "C.Update D.Update tween B.Event(Hit) A.LateUpdate a1.LateUpdate A+.LateUpdate "
        "B.LateUpdate C.LateUpdate D.LateUpdate",
        "C.Enter(D) D.OnDisable A.Update a1.Update A+.Update B.Update E.Awake E.OnEnable C.Update "
        "tick tween A.LateUpdate a1.LateUpdate A+.LateUpdate B.LateUpdate C.LateUpdate",
        "E.Start F.Awake F.OnEnable F.Start A.Update C.OnDisable a1.Update A+.Update B.Update "
        "E.Update F.Update G.Awake G.OnEnable once tween tween.done B.OnDisable B.OnDestroy "
        "A.LateUpdate a1.OnDisable a1.OnDestroy A+.LateUpdate E.LateUpdate F.LateUpdate",
        "G.Start G.OnDisable A.Update D.OnEnable A+.Update D.Update C.OnEnable E.Update F.Update "
        "tick A.LateUpdate A+.LateUpdate A++.Awake A++.OnEnable C.LateUpdate D.LateUpdate "
        "E.LateUpdate F.LateUpdate",
        "A++.Start C.Enter(D) D.OnDisable D.OnDestroy A.Update G.OnEnable A+.Update G.Update "
        "C.Update E.Update F.Update A++.Update A.LateUpdate A+.LateUpdate G.LateUpdate "
        "C.LateUpdate E.LateUpdate F.LateUpdate A++.LateUpdate",
        "A.Update A+.Update G.Update C.Update E.Update F.Update A++.Update tick A.LateUpdate "
        "A+.LateUpdate G.LateUpdate C.LateUpdate E.LateUpdate F.LateUpdate A++.LateUpdate",
    };
    EXPECT_EQ(ByFrame(), expected);
}
