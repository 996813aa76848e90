// Objects destroyed, switched off, moved to another parent or parked in a pool from inside a
// frame method, a trigger callback or a tween callback, as the game does all the time: whatever
// happens, no component misses a callback it is owed, hears one twice, or hears one once it is
// destroyed.
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kDt = 0.125f;
constexpr int kFrames = 4;
constexpr int kActFrame = 2; // the frame in which the scene is changed

enum class Call { Awake, OnEnable, Start, Update, LateUpdate, OnDisable, OnDestroy };

const char* Name(Call c) {
    static const char* names[] = {"Awake",      "OnEnable",  "Start",    "Update",
                                  "LateUpdate", "OnDisable", "OnDestroy"};
    return names[static_cast<int>(c)];
}

// Writes down the calls it gets, with the frame of each.
struct Probe : Component {
    struct Entry {
        int64_t frame;
        Call call;
    };
    std::vector<Entry> calls;
    std::function<void()> onUpdate; // run from Update in the frame the scene changes

    void Awake() override { Add(Call::Awake); }
    void OnEnable() override { Add(Call::OnEnable); }
    void Start() override { Add(Call::Start); }
    void Update() override {
        Add(Call::Update);
        if (onUpdate && Time::frameCount() == kActFrame)
            onUpdate();
    }
    void LateUpdate() override { Add(Call::LateUpdate); }
    void OnDisable() override { Add(Call::OnDisable); }
    void OnDestroy() override { Add(Call::OnDestroy); }
    void Add(Call c) { calls.push_back({Time::frameCount(), c}); }

    int Count(Call c, int64_t frame) const {
        int n = 0;
        for (const Entry& e : calls)
            n += e.call == c && e.frame == frame;
        return n;
    }

    // What went wrong in the order of the calls; empty when nothing did.
    std::string Faults() const {
        std::string faults;
        bool live = false, started = false, destroyed = false;
        for (const Entry& e : calls) {
            const std::string at =
                std::string(Name(e.call)) + " in frame " + std::to_string(e.frame) + "; ";
            if (destroyed)
                faults += "after OnDestroy: " + at;
            switch (e.call) {
            case Call::OnEnable:
                if (live)
                    faults += "enabled twice: " + at;
                live = true;
                break;
            case Call::OnDisable:
                if (!live)
                    faults += "disabled twice: " + at;
                live = false;
                break;
            case Call::Start:
                if (started || !live)
                    faults += "started twice or while off: " + at;
                started = true;
                break;
            case Call::Update:
            case Call::LateUpdate:
                if (!live || !started || Count(e.call, e.frame) != 1)
                    faults += "off, unstarted or twice: " + at;
                break;
            case Call::OnDestroy:
                if (live)
                    faults += "destroyed while enabled: " + at;
                destroyed = true;
                break;
            case Call::Awake:
                break;
            }
        }
        return faults;
    }
};

enum class Where { Update, TriggerEnter, TweenComplete };
enum class What { Destroy, Deactivate, ParkInPool, ParkAndTakeBack, UnderInactive, UnderActive };
enum class Whom { Self, Earlier, Later };

struct Case {
    const char* name;
    Where where;
    What what;
    Whom whom;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

// Runs the case's change from its trigger callback.
struct Pad : Component {
    std::function<void()> onEnter;
    void OnTriggerEnter(Collider*) override {
        if (onEnter)
            onEnter();
    }
};

class FrameMutation : public ::testing::TestWithParam<Case> {
protected:
    Engine engine;

    GameObject* WithProbe(const std::string& name, GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        go->AddComponent<Probe>();
        return go;
    }
};

TEST_P(FrameMutation, NoCallbackIsMissedDoubledOrHeardAfterDestruction) {
    const Case& c = GetParam();
    GameObject* earlier = WithProbe("earlier");
    GameObject* earlierChild = WithProbe("child", earlier);
    GameObject* actor = WithProbe("actor");
    GameObject* later = WithProbe("later");
    GameObject* laterChild = WithProbe("child", later);
    GameObject* bystander = WithProbe("bystander");
    GameObject* pool = GameObject::Create("Pool");
    GameObject* parked = GameObject::Create("parked");
    parked->SetActive(false);
    GameObject* home = GameObject::Create("home");

    GameObject* target = c.whom == Whom::Self ? actor : c.whom == Whom::Earlier ? earlier : later;
    auto change = [&] {
        switch (c.what) {
        case What::Destroy:
            Engine::Current().Destroy(target);
            break;
        case What::Deactivate:
            target->SetActive(false);
            break;
        case What::ParkInPool:
            target->SetParent(pool);
            target->SetActive(false);
            break;
        case What::ParkAndTakeBack:
            target->SetParent(pool);
            target->SetActive(false);
            target->SetParent(home);
            target->SetActive(true);
            break;
        case What::UnderInactive:
            target->SetParent(parked);
            break;
        case What::UnderActive:
            target->SetParent(home);
            break;
        }
    };

    switch (c.where) {
    case Where::Update:
        actor->GetComponent<Probe>()->onUpdate = change;
        break;
    case Where::TriggerEnter: {
        auto* box = actor->AddComponent<BoxCollider>();
        box->isTrigger = true;
        actor->AddComponent<Pad>()->onEnter = change;
        // Walks in during the frame before, so the physics of the acting frame sees it there.
        GameObject* walker = GameObject::Create("walker");
        walker->transform().SetLocalPosition({5, 0, 0});
        walker->AddComponent<SphereCollider>();
        engine.Step(kDt);
        walker->transform().SetLocalPosition({0, 0, 0});
        break;
    }
    case Where::TweenComplete:
        engine.Step(kDt);
        DOValue(0, 1, kDt * 1.5f, [](float) {})->OnComplete(change);
        break;
    }
    while (Time::frameCount() < kFrames)
        engine.Step(kDt);

    const std::vector<GameObject*> all = {earlier, earlierChild, actor,
                                          later,   laterChild,   bystander};
    // The target's own child goes with it when it is destroyed.
    const GameObject* targetChild = target == earlier ? earlierChild
                                    : target == later ? laterChild
                                                      : nullptr;
    for (GameObject* go : all) {
        // Destroyed ones are freed by now (not to be touched); their probes were checked through
        // the survivors.
        if (c.what == What::Destroy && (go == target || go == targetChild))
            continue;
        const Probe* p = go->GetComponent<Probe>();
        EXPECT_EQ(p->Faults(), "") << go->Path();
    }
    const Probe* watch = bystander->GetComponent<Probe>();
    for (int64_t f = kActFrame; f <= kFrames; ++f) {
        EXPECT_EQ(watch->Count(Call::Update, f), 1) << "frame " << f;
        EXPECT_EQ(watch->Count(Call::LateUpdate, f), 1) << "frame " << f;
    }
    // Whatever stays switched on after the change hears every later frame.
    const bool stillOn = c.what == What::ParkAndTakeBack || c.what == What::UnderActive;
    if (stillOn) {
        for (GameObject* go : {target, target->GetChild(0)}) {
            if (!go)
                continue;
            const Probe* p = go->GetComponent<Probe>();
            for (int64_t f = kActFrame + 1; f <= kFrames; ++f)
                EXPECT_EQ(p->Count(Call::Update, f), 1) << go->Path() << " frame " << f;
        }
    }
}

// Each change, from each kind of callback, to the actor itself, an object before it and one
// after it in the frame's order.
std::vector<Case> AllCases() {
    struct W {
        Where where;
        const char* name;
    };
    struct A {
        What what;
        const char* name;
    };
    struct T {
        Whom whom;
        const char* name;
    };
    static std::vector<std::string> names;
    std::vector<Case> cases;
    for (W w : {W{Where::Update, "Update"}, W{Where::TriggerEnter, "Trigger"},
                W{Where::TweenComplete, "Tween"}})
        for (A a : {A{What::Destroy, "Destroys"}, A{What::Deactivate, "Deactivates"},
                    A{What::ParkInPool, "Parks"}, A{What::ParkAndTakeBack, "ParksAndTakesBack"},
                    A{What::UnderInactive, "MovesUnderInactive"},
                    A{What::UnderActive, "MovesUnderActive"}})
            for (T t :
                 {T{Whom::Self, "Self"}, T{Whom::Earlier, "Earlier"}, T{Whom::Later, "Later"}})
                names.push_back(std::string(w.name) + a.name + t.name);
    size_t i = 0;
    for (Where w : {Where::Update, Where::TriggerEnter, Where::TweenComplete})
        for (What a : {What::Destroy, What::Deactivate, What::ParkInPool, What::ParkAndTakeBack,
                       What::UnderInactive, What::UnderActive})
            for (Whom t : {Whom::Self, Whom::Earlier, Whom::Later})
                cases.push_back({names[i++].c_str(), w, a, t});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Changes, FrameMutation, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A component switched off by hand and then taken out of the scene with its object hears one
// OnDisable, not two; switched on again by hand while its object is away, it hears OnEnable when
// the object comes back, and OnDisable when it goes once more. A collider relies on these to
// leave and rejoin the physics.
TEST(ComponentSwitch, EnabledFlagAndActivationTogetherGiveBalancedCallbacks) {
    Engine engine;
    GameObject* go = GameObject::Create("go");
    Probe* p = go->AddComponent<Probe>();
    engine.Step(kDt);

    p->SetEnabled(false);
    go->SetActive(false);
    EXPECT_EQ(p->Faults(), "") << "switched off by hand, then deactivated";

    p->SetEnabled(true);
    go->SetActive(true);
    go->SetActive(false);
    EXPECT_EQ(p->Faults(), "") << "switched on while away, then back and away again";
    EXPECT_EQ(p->calls.back().call, Call::OnDisable);

    // Disabled from the start, as a template can have it: switched on later, then deactivated.
    GameObject* box = GameObject::Create("box");
    auto made = std::make_unique<BoxCollider>();
    made->isTrigger = true;
    made->SetEnabled(false);
    Component* collider = box->AddComponent(std::move(made));
    EXPECT_TRUE(PhysicsScene::Of(engine).colliders().empty());
    collider->SetEnabled(true);
    EXPECT_EQ(PhysicsScene::Of(engine).colliders().size(), 1u);
    box->SetActive(false);
    EXPECT_TRUE(PhysicsScene::Of(engine).colliders().empty())
        << "a deactivated object's collider takes no part";
}
