#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/SequencedList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

// Frame clock. Scaled values follow the time scale; unscaled ones the real frame time.
struct TimeState {
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double time = 0.0;
    double unscaledTime = 0.0;
    float timeScale = 1.0f;
    int64_t frameCount = 0;
};

// The running world: owns the scene's root objects, knows every component and runs frames in
// one fixed order (time, Start, physics, Update, timed calls, tweens, animators, LateUpdate,
// end of frame). Exactly one is current at a time; tests make their own.
class Engine {
public:
    enum class Stage { Physics, Tweens, Animators, EndOfFrame };

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();

    // One frame with the given real frame time in seconds.
    void Step(float unscaledDt);
    bool inFrame() const { return inFrame_; }

    const TimeState& time() const { return time_; }
    void SetTimeScale(float scale) { time_.timeScale = scale; }

    // Registers a step of an engine module (physics, tweens, animators, the store's commit).
    void AddStageHook(Stage stage, std::function<void()> hook);
    // Called once for every Destroy of an object, with that object, once it and its subtree are
    // marked destroyed and before any of it is freed, so a module can drop what points into it.
    void AddDestroyHook(std::function<void(GameObject*)> hook);

    // Scene access.
    const ChildList& roots() const { return roots_; }
    // A root by name, or a path from a root ("PlayerF/Char(Clone)"); active objects only.
    GameObject* Find(std::string_view path) const;
    template <class T> T* FindObjectOfType() const;
    template <class T> std::vector<T*> FindObjectsOfType() const;
    // Every component of type T that is not destroyed, active or not, in creation order. Kept
    // between calls and made again only after a component was added or freed, so a caller that
    // asks every frame (the renderer) pays for the type test once per change, not per frame.
    template <class T> const std::vector<T*>& ComponentsOfType() const;
    // The same into `out` (emptied first), whose room is reused: no allocation once it is big
    // enough.
    template <class T> void FindObjectsOfType(std::vector<T*>& out) const;

    // Removes the object (and its subtree) at the end of the frame; it is inactive at once.
    void Destroy(GameObject* go);
    void Destroy(Component* component);
    // Frees what was destroyed; the frame does this at its end.
    void FlushDestroyed();

    // Objects created between Begin and End wake together at the end, parent first, so a
    // template's components find their whole hierarchy when they wake.
    void BeginBatch() { ++batch_; }
    void EndBatch(GameObject* root);
    // Wakes an object built while batching, once the batch is over.
    void EndBatchWake(GameObject* root) {
        if (!batching() && root && root->activeInHierarchy())
            SendEnable(root, true);
    }
    bool batching() const { return batch_ > 0; }

    // Components in creation order (destroyed ones removed at the end of the frame).
    const std::vector<Component*>& components() const { return components_; }

    // Changes whenever the scene's tree does: an object made, moved to another parent or place
    // among its siblings, or destroyed. What was found by path stays found while it reads the
    // same (names are not watched: a renamed object is found again only after the next change).
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }

    // Timed calls (Component::Invoke and friends go through here).
    void AddTimedCall(Component* owner, const std::string& name, float delay, float interval,
                      std::function<void()> call);
    void CancelTimedCalls(const Component* owner, const std::string* name);
    bool HasTimedCall(const Component* owner, const std::string& name) const;

private:
    friend class GameObject;
    friend class Component;

    struct TimedCall {
        Component* owner;
        // Kept once in timedNames_: a call scheduled under a name seen before copies no text,
        // so scheduling allocates nothing once every name has been used.
        const std::string* name;
        double due;
        float interval; // < 0: once
        std::function<void()> call;
        uint64_t seq;
        bool cancelled = false;
    };

    void Register(Component* c);
    // Puts the component on the frame's lists or takes it off, after anything that decides
    // whether it runs changed: waking, its enabled flag, its object's activation, destruction.
    void Reschedule(Component* c);
    // Brings the object's cached activation, and that of the objects below it, up to date
    // after it was switched or moved; their components are rescheduled on the way.
    void RefreshActivity(GameObject* go);
    void Adopt(std::unique_ptr<GameObject> root, int index = -1);
    std::unique_ptr<GameObject> TakeRoot(GameObject* go);
    void WakeHierarchy(GameObject* go);
    void SendEnable(GameObject* go, bool enable);
    void SendEnableWalk(GameObject* go, bool enable);
    // Outside a frame, objects destroyed between these are freed at the end, not under a caller.
    void BeginCallbacks();
    void EndCallbacks();
    void MarkDestroyed(GameObject* go);
    void RunStart();
    void RunHooks(Stage stage);
    void RunTimedCalls();

    ChildList roots_;
    std::vector<Component*> components_;
    // Grows whenever components_ changes; the typed lists below were made at some version.
    uint64_t componentsVersion_ = 0;
    struct TypedListBase {
        virtual ~TypedListBase() = default;
        uint64_t version = ~uint64_t{0};
    };
    template <class T> struct TypedList : TypedListBase { std::vector<T*> items; };
    mutable std::unordered_map<std::type_index, std::unique_ptr<TypedListBase>> typedLists_;
    // The frame's work: running components waiting for their Start, and the running ones whose
    // class has an Update or a LateUpdate. A frame walks these, never the whole scene.
    SequencedList<Component> pendingStart_;
    SequencedList<Component> updates_;
    SequencedList<Component> lateUpdates_;
    // Shared so a hook can run from its own handle while another hook is being added.
    std::vector<std::shared_ptr<const std::function<void()>>> hooks_[4];
    std::vector<std::function<void(GameObject*)>> destroyHooks_;
    struct DueCall {
        double due;
        uint64_t seq;
        size_t index;
    };

    std::vector<TimedCall> timed_;
    std::vector<DueCall> dueHeap_;
    // The names timed calls have been scheduled under, each kept once at a fixed place. Slots
    // with room for a name are made with the engine, so the first call under a new name (a pad's
    // first tick, a door's first closing) takes one instead of allocating.
    std::vector<std::unique_ptr<std::string>> timedNames_;
    size_t timedNamesUsed_ = 0;
    const std::string* KeptTimedName(const std::string& name);
    std::vector<GameObject*> pendingDestroyObjects_;
    std::vector<Component*> pendingDestroyComponents_;
    TimeState time_;
    uint64_t nextSeq_ = 1;
    uint64_t hierarchyVersion_ = 1;
    uint64_t nextTimedSeq_ = 1;
    int batch_ = 0;
    int walking_ = 0;
    bool inFrame_ = false;
    Engine* previous_ = nullptr;
};

// Shortcuts for the current engine's clock.
struct Time {
    static float deltaTime() { return Engine::Current().time().deltaTime; }
    static float unscaledDeltaTime() { return Engine::Current().time().unscaledDeltaTime; }
    static float time() { return static_cast<float>(Engine::Current().time().time); }
    static float unscaledTime() {
        return static_cast<float>(Engine::Current().time().unscaledTime);
    }
    static float timeScale() { return Engine::Current().time().timeScale; }
    static int64_t frameCount() { return Engine::Current().time().frameCount; }
};

template <class T> T* Engine::FindObjectOfType() const {
    for (Component* c : components_)
        if (auto* t = dynamic_cast<T*>(c);
            t && !c->destroyed() && c->gameObject()->activeInHierarchy())
            return t;
    return nullptr;
}

template <class T> const std::vector<T*>& Engine::ComponentsOfType() const {
    std::unique_ptr<TypedListBase>& slot = typedLists_[std::type_index(typeid(T))];
    if (!slot)
        slot = std::make_unique<TypedList<T>>();
    auto& list = static_cast<TypedList<T>&>(*slot);
    if (list.version != componentsVersion_) {
        list.items.clear();
        for (Component* c : components_)
            if (auto* t = dynamic_cast<T*>(c); t && !c->destroyed())
                list.items.push_back(t);
        list.version = componentsVersion_;
    }
    return list.items;
}

template <class T> std::vector<T*> Engine::FindObjectsOfType() const {
    std::vector<T*> out;
    FindObjectsOfType(out);
    return out;
}

template <class T> void Engine::FindObjectsOfType(std::vector<T*>& out) const {
    out.clear();
    for (T* t : ComponentsOfType<T>())
        if (!t->destroyed() && t->gameObject()->activeInHierarchy())
            out.push_back(t);
}

} // namespace engine
