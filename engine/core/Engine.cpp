#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {
Engine* g_current = nullptr;
constexpr double kDueSlack = 1e-6; // frame times summed in floating point land a hair early or late

enum FrameMethod : uint8_t { kStart = 1, kUpdate = 2, kLateUpdate = 4 };

// Whether the component's class has its own `method` in place of Component's empty one. Under
// the Itanium C++ ABI (GCC and Clang) a pointer to a virtual member function holds the place of
// the function in the table of virtual functions, and an object's table holds its class's own
// function there, or Component's. Where that layout is not known every component counts as
// having every method: slower, never wrong.
template <class Method> bool HasOwn(const Component& c, Method method) {
#if defined(__GXX_ABI_VERSION) &&                                                                  \
    (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__))
    struct Pointer {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    };
    static_assert(sizeof(Method) == sizeof(Pointer));
    Pointer p;
    std::memcpy(&p, &method, sizeof p);
#if defined(__aarch64__) || defined(__arm__)
    const bool isVirtual = (p.adj & 1) != 0; // the ARM variant marks it in the adjustment
    const std::size_t offset = p.ptr;
#else
    const bool isVirtual = (p.ptr & 1) != 0;
    const std::size_t offset = p.ptr - 1;
#endif
    if (!isVirtual)
        return true;
    static const Component plain;
    const void* const* own = nullptr;
    const void* const* base = nullptr;
    std::memcpy(&own, static_cast<const void*>(&c), sizeof own);
    std::memcpy(&base, static_cast<const void*>(&plain), sizeof base);
    return own[offset / sizeof(void*)] != base[offset / sizeof(void*)];
#else
    (void)c;
    (void)method;
    return true;
#endif
}

uint8_t FrameMethodsOf(const Component& c) {
    return (HasOwn(c, &Component::Start) ? kStart : 0) |
           (HasOwn(c, &Component::Update) ? kUpdate : 0) |
           (HasOwn(c, &Component::LateUpdate) ? kLateUpdate : 0);
}
} // namespace

namespace {
// Room made with the engine for the timed calls a full world has waiting at once and for the
// names they are scheduled under (each name's text fits in the room kept for it).
constexpr size_t kTimedCallsAhead = 256;
constexpr size_t kTimedNamesAhead = 64;
constexpr size_t kTimedNameRoom = 32;
} // namespace

Engine::Engine() : previous_(g_current) {
    g_current = this;
    timed_.reserve(kTimedCallsAhead);
    dueHeap_.reserve(kTimedCallsAhead);
    timedNames_.reserve(kTimedNamesAhead);
    for (size_t i = 0; i < kTimedNamesAhead; ++i) {
        timedNames_.push_back(std::make_unique<std::string>());
        timedNames_.back()->reserve(kTimedNameRoom);
    }
}

Engine::~Engine() {
    // The scene unloads: every component hears OnDestroy, so instances it published are cleared.
    for (auto& r : roots_)
        if (!r->destroyed_)
            MarkDestroyed(r.get());
    timed_.clear();
    components_.clear();
    ++componentsVersion_;
    // Free children before parents so no component outlives its object's parent chain.
    roots_.clear();
    g_current = previous_;
}

Engine& Engine::Current() {
    assert(g_current && "no engine is running");
    return *g_current;
}

Engine* Engine::CurrentOrNull() {
    return g_current;
}

void Engine::AddStageHook(Stage stage, std::function<void()> hook) {
    hooks_[static_cast<int>(stage)].push_back(
        std::make_shared<const std::function<void()>>(std::move(hook)));
}

void Engine::AddDestroyHook(std::function<void(GameObject*)> hook) {
    destroyHooks_.push_back(std::move(hook));
}

void Engine::Register(Component* c) {
    c->seq_ = nextSeq_++;
    c->frameMethods_ = FrameMethodsOf(*c);
    components_.push_back(c);
    ++componentsVersion_;
}

void Engine::Reschedule(Component* c) {
    const bool runs =
        c->awoken_ && c->enabled_ && !c->destroyed_ && c->owner_ && c->owner_->activeInHierarchy_;
    if (runs == c->scheduled_)
        return;
    c->scheduled_ = runs;
    const uint8_t methods = c->frameMethods_;
    if (runs) {
        // Update and LateUpdate wait for Start, so a component with either waits for its start.
        if (!c->started_ && methods != 0)
            pendingStart_.Add(c);
        if (methods & kUpdate)
            updates_.Add(c);
        if (methods & kLateUpdate)
            lateUpdates_.Add(c);
    } else {
        if (!c->started_ && methods != 0)
            pendingStart_.Remove(c);
        if (methods & kUpdate)
            updates_.Remove(c);
        if (methods & kLateUpdate)
            lateUpdates_.Remove(c);
    }
}

void Engine::RefreshActivity(GameObject* go) {
    const bool now = go->active_ && (!go->parent_ || go->parent_->activeInHierarchy_);
    if (now == go->activeInHierarchy_)
        return;
    go->activeInHierarchy_ = now;
    for (auto& c : go->components_)
        Reschedule(c.get());
    for (auto& child : go->children_)
        RefreshActivity(child.get());
}

void Engine::Adopt(std::unique_ptr<GameObject> root, int index) {
    root->parent_ = nullptr;
    if (index < 0 || index >= static_cast<int>(roots_.size()))
        roots_.push_back(std::move(root));
    else
        roots_.insert(roots_.begin() + index, std::move(root));
}

std::unique_ptr<GameObject> Engine::TakeRoot(GameObject* go) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [go](auto& p) { return p.get() == go; });
    if (it == roots_.end())
        return nullptr;
    auto out = std::move(*it);
    roots_.erase(it);
    return out;
}

void Engine::BeginCallbacks() {
    ++walking_;
}

void Engine::EndCallbacks() {
    if (--walking_ == 0 && !inFrame_)
        FlushDestroyed();
}

void Engine::SendEnable(GameObject* go, bool enable) {
    // Anything destroyed by a callback during the walk is freed after it, not under it.
    BeginCallbacks();
    SendEnableWalk(go, enable);
    EndCallbacks();
}

void Engine::SendEnableWalk(GameObject* go, bool enable) {
    // Callbacks may add or switch objects while we walk, so index and re-check as we go.
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->destroyed_)
            continue;
        if (enable) {
            if (!go->activeInHierarchy())
                return;
            if (!c->awoken_) {
                if (batching())
                    continue;
                c->awoken_ = true;
                Reschedule(c);
                c->Awake();
            }
            if (c->enabled_ && !c->live_ && !c->destroyed_ && go->activeInHierarchy()) {
                c->live_ = true;
                c->OnEnable();
            }
        } else if (c->live_) {
            c->live_ = false;
            c->OnDisable();
        }
    }
    for (size_t i = 0; i < go->children_.size(); ++i) {
        GameObject* child = go->children_[i].get();
        if (child->active_ && !child->destroyed_)
            SendEnableWalk(child, enable);
    }
}

void Engine::EndBatch(GameObject* root) {
    if (batch_ > 0)
        --batch_;
    if (batch_ == 0 && root && root->activeInHierarchy())
        SendEnable(root, true);
}

GameObject* Engine::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name != first || r->destroyed_)
            continue;
        GameObject* found =
            slash == std::string_view::npos ? r.get() : r->Find(path.substr(slash + 1));
        if (found && found->activeInHierarchy())
            return found;
    }
    return nullptr;
}

void Engine::MarkDestroyed(GameObject* go) {
    go->destroyed_ = true;
    ++hierarchyVersion_;
    for (auto& c : go->components_) {
        if (c->destroyed_)
            continue;
        c->destroyed_ = true;
        Reschedule(c.get());
        if (c->awoken_)
            c->OnDestroy();
    }
    for (auto& ch : go->children_)
        MarkDestroyed(ch.get());
}

void Engine::Destroy(GameObject* go) {
    if (!go || go->destroyed_)
        return;
    if (go->activeInHierarchy())
        SendEnable(go, false);
    MarkDestroyed(go);
    for (size_t i = 0; i < destroyHooks_.size(); ++i)
        destroyHooks_[i](go);
    pendingDestroyObjects_.push_back(go);
    if (!inFrame_ && walking_ == 0)
        FlushDestroyed();
}

void Engine::Destroy(Component* c) {
    if (!c || c->destroyed_)
        return;
    if (c->live_) {
        c->live_ = false;
        c->OnDisable();
    }
    c->destroyed_ = true;
    Reschedule(c);
    if (c->awoken_)
        c->OnDestroy();
    pendingDestroyComponents_.push_back(c);
    if (!inFrame_ && walking_ == 0)
        FlushDestroyed();
}

void Engine::FlushDestroyed() {
    if (pendingDestroyObjects_.empty() && pendingDestroyComponents_.empty())
        return;
    components_.erase(std::remove_if(components_.begin(), components_.end(),
                                     [](Component* c) { return c->destroyed_; }),
                      components_.end());
    ++componentsVersion_;
    for (auto& t : timed_)
        if (t.owner->destroyed_)
            t.cancelled = true;
    timed_.erase(std::remove_if(timed_.begin(), timed_.end(), [](auto& t) { return t.cancelled; }),
                 timed_.end());

    auto comps = std::move(pendingDestroyComponents_);
    pendingDestroyComponents_.clear();
    for (Component* c : comps) {
        GameObject* owner = c->owner_;
        if (owner->destroyed_)
            continue; // goes with its object
        auto& list = owner->components_;
        list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }),
                   list.end());
    }

    auto objects = std::move(pendingDestroyObjects_);
    pendingDestroyObjects_.clear();
    for (GameObject* go : objects) {
        // An object under another destroyed one is freed with it.
        bool underDestroyed = false;
        for (GameObject* p = go->parent_; p; p = p->parent_)
            if (p->destroyed_)
                underDestroyed = true;
        if (underDestroyed)
            continue;
        std::unique_ptr<GameObject> doomed;
        go->DetachFromParent(doomed);
    }
}

void Engine::RunStart() {
    // In creation order; a component made and woken by a Start starts in the same pass, one
    // woken ahead of the pass's place in the next frame's.
    pendingStart_.Walk([this](Component* c) {
        c->started_ = true;
        pendingStart_.Remove(c);
        if (c->frameMethods_ & kStart)
            c->Start();
    });
}

void Engine::AddTimedCall(Component* owner, const std::string& name, float delay, float interval,
                          std::function<void()> call) {
    timed_.push_back({owner, KeptTimedName(name), time_.time + static_cast<double>(delay), interval,
                      std::move(call), nextTimedSeq_++});
}

const std::string* Engine::KeptTimedName(const std::string& name) {
    for (size_t i = 0; i < timedNamesUsed_; ++i)
        if (*timedNames_[i] == name)
            return timedNames_[i].get();
    if (timedNamesUsed_ == timedNames_.size())
        timedNames_.push_back(std::make_unique<std::string>());
    std::string& kept = *timedNames_[timedNamesUsed_++];
    kept = name;
    return &kept;
}

void Engine::CancelTimedCalls(const Component* owner, const std::string* name) {
    for (auto& t : timed_)
        if (t.owner == owner && (!name || *t.name == *name))
            t.cancelled = true;
}

bool Engine::HasTimedCall(const Component* owner, const std::string& name) const {
    for (auto& t : timed_)
        if (!t.cancelled && t.owner == owner && *t.name == name)
            return true;
    return false;
}

void Engine::RunTimedCalls() {
    const double now = time_.time + kDueSlack;
    // A min-heap by due time, then by scheduling order; its storage is kept between frames so a
    // frame with due calls allocates nothing.
    auto later = [](const DueCall& a, const DueCall& b) {
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    };
    std::vector<DueCall>& heap = dueHeap_;
    heap.clear();
    for (size_t i = 0; i < timed_.size(); ++i)
        if (!timed_[i].cancelled && timed_[i].due <= now)
            heap.push_back({timed_[i].due, timed_[i].seq, i});
    std::make_heap(heap.begin(), heap.end(), later);

    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const DueCall d = heap.back();
        heap.pop_back();
        if (timed_[d.index].cancelled || timed_[d.index].owner->destroyed_)
            continue;
        const bool repeating = timed_[d.index].interval >= 0.0f;
        if (!repeating)
            timed_[d.index].cancelled = true;
        // The call may add timed calls (the vector may move), so it runs from a local; a
        // repeating call gets its function back afterwards.
        std::function<void()> call = std::move(timed_[d.index].call);
        call();
        TimedCall& t = timed_[d.index];
        if (!repeating || t.cancelled)
            continue;
        t.call = std::move(call);
        if (t.interval > 0.0f) {
            t.due += t.interval;
            if (t.due <= now) {
                heap.push_back({t.due, t.seq, d.index});
                std::push_heap(heap.begin(), heap.end(), later);
            }
        } else {
            t.due = time_.time; // every frame
        }
    }
    timed_.erase(std::remove_if(timed_.begin(), timed_.end(), [](auto& t) { return t.cancelled; }),
                 timed_.end());
}

void Engine::RunHooks(Stage stage) {
    // By index: a hook may install another one while it runs.
    auto& list = hooks_[static_cast<int>(stage)];
    for (size_t i = 0; i < list.size(); ++i) {
        const std::shared_ptr<const std::function<void()>> hook = list[i];
        (*hook)();
    }
}

void Engine::Step(float unscaledDt) {
    inFrame_ = true;
    time_.unscaledDeltaTime = unscaledDt;
    time_.deltaTime = unscaledDt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += unscaledDt;
    ++time_.frameCount;

    RunStart();
    RunHooks(Stage::Physics);
    // Only started components run; one made during a stage has not started yet.
    updates_.Walk([](Component* c) {
        if (c->started_)
            c->Update();
    });
    RunTimedCalls();
    RunHooks(Stage::Tweens);
    RunHooks(Stage::Animators);
    lateUpdates_.Walk([](Component* c) {
        if (c->started_)
            c->LateUpdate();
    });
    RunHooks(Stage::EndOfFrame);
    inFrame_ = false;
    FlushDestroyed();
}

} // namespace engine
