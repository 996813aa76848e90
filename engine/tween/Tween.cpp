#include "engine/tween/Tween.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

namespace engine {

namespace {

// Frame times summed in floating point land a hair short of the duration; without the slack a
// 0.5 s tween at 60 frames a second would take a 31st frame.
constexpr double kSlack = 1e-6;

double NonNegative(float seconds) {
    return seconds > 0.0f ? static_cast<double>(seconds) : 0.0; // also turns NaN into 0
}

// Each engine's tweens. The engine's stage hook holds the only strong reference, so they go
// with their engine, and an entry whose tweens have gone is stale even if a new engine has
// since been built at the same address.
struct Registered {
    Engine* engine;
    std::weak_ptr<Tweens> tweens;
};

std::vector<Registered>& Registry() {
    static std::vector<Registered> registry;
    return registry;
}

class MoveDriver final : public TweenDriver {
public:
    MoveDriver(Transform& t, const glm::vec3& to, bool world) : t_(t), to_(to), world_(world) {}
    void Begin() override { from_ = world_ ? t_.position() : t_.localPosition(); }
    void Apply(float e) override { Set(from_ + (to_ - from_) * e); }
    void End() override { Set(to_); }

private:
    void Set(const glm::vec3& p) {
        if (world_)
            t_.SetPosition(p);
        else
            t_.SetLocalPosition(p);
    }
    Transform& t_;
    glm::vec3 to_;
    glm::vec3 from_{0.0f};
    bool world_;
};

class RotateDriver final : public TweenDriver {
public:
    RotateDriver(Transform& t, const glm::vec3& toEuler, bool world)
        : t_(t), toEuler_(toEuler), world_(world) {}
    void Begin() override {
        from_ = world_ ? t_.rotation() : t_.localRotation();
        to_ = Transform::EulerToQuat(toEuler_);
        // q and -q are the same orientation; pick the one less than half a turn away.
        if (glm::dot(from_, to_) < 0.0f)
            to_ = -to_;
    }
    void Apply(float e) override {
        const glm::quat q = glm::slerp(from_, to_, e);
        if (world_)
            t_.SetRotation(q);
        else
            t_.SetLocalRotation(q);
    }
    void End() override {
        if (world_)
            t_.SetEulerAngles(toEuler_);
        else
            t_.SetLocalEulerAngles(toEuler_);
    }

private:
    Transform& t_;
    glm::vec3 toEuler_;
    glm::quat from_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat to_{1.0f, 0.0f, 0.0f, 0.0f};
    bool world_;
};

class ScaleDriver final : public TweenDriver {
public:
    ScaleDriver(Transform& t, const glm::vec3& to) : t_(t), to_(to) {}
    void Begin() override { from_ = t_.localScale(); }
    void Apply(float e) override { t_.SetLocalScale(from_ + (to_ - from_) * e); }
    void End() override { t_.SetLocalScale(to_); }

private:
    Transform& t_;
    glm::vec3 to_;
    glm::vec3 from_{1.0f};
};

class FloatDriver final : public TweenDriver {
public:
    FloatDriver(Callback<float()> get, Callback<void(float)> set, float to)
        : get_(std::move(get)), set_(std::move(set)), to_(to) {}
    void Begin() override { from_ = get_ ? get_() : 0.0f; }
    void Apply(float e) override {
        if (set_)
            set_(from_ + (to_ - from_) * e);
    }
    void End() override {
        if (set_)
            set_(to_);
    }

private:
    Callback<float()> get_;
    Callback<void(float)> set_;
    float to_;
    float from_ = 0.0f;
};

class IntDriver final : public TweenDriver {
public:
    IntDriver(Callback<int()> get, Callback<void(int)> set, int to)
        : get_(std::move(get)), set_(std::move(set)), to_(to) {}
    void Begin() override { from_ = get_ ? get_() : 0; }
    void Apply(float e) override {
        if (!set_)
            return;
        // In double, so that gold amounts beyond float's whole numbers count exactly; an
        // overshooting curve near the ends of the int range is held inside it.
        const double v = from_ + (static_cast<double>(to_) - from_) * static_cast<double>(e);
        set_(static_cast<int>(
            std::clamp(std::round(v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX))));
    }
    void End() override {
        if (set_)
            set_(to_);
    }

private:
    Callback<int()> get_;
    Callback<void(int)> set_;
    int to_;
    int from_ = 0;
};

class ValueDriver final : public TweenDriver {
public:
    ValueDriver(float from, float to, Callback<void(float)> step)
        : from_(from), to_(to), step_(std::move(step)) {}
    void Apply(float e) override {
        if (step_)
            step_(from_ + (to_ - from_) * e);
    }
    void End() override {
        if (step_)
            step_(to_);
    }

private:
    float from_;
    float to_;
    Callback<void(float)> step_;
};

template <class D, class... A> TweenPtr OnTransform(Transform& t, float duration, A&&... args) {
    TweenPtr tween = Tweens::Current().Place<D>(duration, t, std::forward<A>(args)...);
    tween->SetTarget(&t);
    tween->SetLink(t.gameObject());
    return tween;
}

} // namespace

// ---- the tweens' memory ----

// Memory for tweens of one size, kept when a tween is let go and handed to the next one made.
class Tweens::Blocks {
public:
    Blocks() = default;
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks() {
        for (void* p : free_)
            ::operator delete(p);
    }
    void Reserve(size_t count) { free_.reserve(count); }
    void* Take(size_t size) {
        if (size == size_ && !free_.empty()) {
            void* p = free_.back();
            free_.pop_back();
            return p;
        }
        if (size_ == 0)
            size_ = size;
        return ::operator new(size);
    }
    void Give(void* p, size_t size) {
        if (size == size_)
            free_.push_back(p);
        else
            ::operator delete(p);
    }

private:
    size_t size_ = 0;
    std::vector<void*> free_;
};

template <class T> struct Tweens::BlockAllocator {
    using value_type = T;
    std::shared_ptr<Blocks> blocks;

    explicit BlockAllocator(std::shared_ptr<Blocks> b) : blocks(std::move(b)) {}
    template <class U> BlockAllocator(const BlockAllocator<U>& other) : blocks(other.blocks) {}
    T* allocate(size_t n) { return static_cast<T*>(blocks->Take(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { blocks->Give(p, n * sizeof(T)); }
    template <class U> bool operator==(const BlockAllocator<U>& other) const {
        return blocks == other.blocks;
    }
};

// ---- Tween ----

Tween::Tween(Key, Tweens* owner, std::unique_ptr<TweenDriver> driver, float duration)
    : owner_(owner), driver_(driver.get()), ownedDriver_(std::move(driver)),
      duration_(NonNegative(duration)) {}

Tween::Tween(Key, Tweens* owner, float duration)
    : owner_(owner), duration_(NonNegative(duration)) {}

Tween::~Tween() {
    DropDriver();
}

void Tween::DropDriver() {
    if (placedDriver_)
        driver_->~TweenDriver();
    placedDriver_ = false;
    ownedDriver_.reset();
    driver_ = nullptr;
}

TweenPtr Tween::OnUpdate(Callback<void()> fn) {
    if (inUpdate_) {
        // Replacing the callback that is running would destroy it mid-call.
        nextUpdate_ = std::move(fn);
        hasNextUpdate_ = true;
    } else {
        onUpdate_ = std::move(fn);
    }
    return shared_from_this();
}

TweenPtr Tween::OnComplete(Callback<void()> fn) {
    onComplete_ = std::move(fn);
    return shared_from_this();
}

TweenPtr Tween::SetEase(Ease ease) {
    ease_ = ease;
    return shared_from_this();
}

TweenPtr Tween::SetUpdate(bool unscaledTime) {
    unscaled_ = unscaledTime;
    return shared_from_this();
}

TweenPtr Tween::SetDelay(float seconds) {
    if (!started_)
        delay_ = NonNegative(seconds);
    return shared_from_this();
}

TweenPtr Tween::SetTarget(const void* target) {
    target_ = target;
    return shared_from_this();
}

TweenPtr Tween::SetLink(GameObject* go) {
    if (state_ != State::Playing || !owner_)
        return shared_from_this();
    if (go && go->destroyed()) {
        Kill(); // the object is freed at the end of the frame: nothing is left to animate
        return shared_from_this();
    }
    if (link_ && !go)
        --owner_->linked_;
    else if (!link_ && go)
        ++owner_->linked_;
    link_ = go;
    return shared_from_this();
}

void Tween::Complete() {
    if (state_ != State::Playing)
        return;
    if (!started_) {
        started_ = true;
        driver_->Begin();
        if (state_ != State::Playing)
            return; // a getter that killed its own tween
    }
    Finish();
}

void Tween::Kill(bool complete) {
    if (complete)
        Complete();
    else if (state_ == State::Playing || state_ == State::Finishing)
        Retire(State::Killed); // while finishing: keeps the end value, skips OnComplete
}

void Tween::Retire(State to) {
    if (state_ == State::Playing && link_ && owner_)
        --owner_->linked_;
    link_ = nullptr;
    state_ = to;
}

void Tween::RunUpdate() {
    if (!onUpdate_)
        return;
    const bool outer = !inUpdate_; // a Complete() from inside OnUpdate runs it once more
    inUpdate_ = true;
    onUpdate_();
    if (!outer)
        return;
    inUpdate_ = false;
    if (hasNextUpdate_) {
        hasNextUpdate_ = false;
        onUpdate_ = std::move(nextUpdate_);
        nextUpdate_ = nullptr;
    }
}

void Tween::Finish() {
    // Over before any callback runs, so a Complete() or Kill() from inside them is harmless.
    Retire(State::Finishing);
    elapsed_ = duration_;
    driver_->End();
    RunUpdate();
    if (state_ != State::Finishing)
        return; // killed by its own OnUpdate
    state_ = State::Completed;
    if (onComplete_) {
        // Moved out: the callback runs once, and what it holds is let go when it returns.
        auto done = std::move(onComplete_);
        onComplete_ = nullptr;
        done();
    }
}

void Tween::Advance(double dt) {
    if (paused_)
        return;
    if (delay_ > 0.0) {
        if (dt < delay_) {
            delay_ -= dt;
            return;
        }
        dt = std::max(0.0, dt - delay_); // the rest of the frame goes to the tween itself
        delay_ = 0.0;
    }
    if (!started_) {
        started_ = true;
        driver_->Begin();
        if (state_ != State::Playing)
            return;
    }
    elapsed_ += dt;
    if (elapsed_ + kSlack >= duration_) {
        Finish();
        return;
    }
    driver_->Apply(Evaluate(ease_, static_cast<float>(elapsed_ / duration_)));
    RunUpdate();
}

void Tween::Release() {
    // Callbacks often hold their own tween's handle; dropping them here breaks that cycle.
    DropDriver();
    onUpdate_ = nullptr;
    onComplete_ = nullptr;
    nextUpdate_ = nullptr;
    owner_ = nullptr;
}

// ---- Tweens ----

Tweens::Tweens(Key, Engine& engine) : engine_(&engine), blocks_(std::make_shared<Blocks>()) {}

Tweens::~Tweens() {
    // The engine is going away and its objects with it: nothing may be touched any more.
    for (auto& t : tweens_) {
        if (t->state_ == Tween::State::Playing)
            t->Retire(Tween::State::Killed);
        t->Release();
    }
}

Tweens& Tweens::Of(Engine& engine) {
    auto& registry = Registry();
    for (auto& r : registry)
        if (r.engine == &engine)
            if (auto live = r.tweens.lock())
                return *live;
    registry.erase(std::remove_if(registry.begin(), registry.end(),
                                  [](const Registered& r) { return r.tweens.expired(); }),
                   registry.end());

    auto tweens = std::make_shared<Tweens>(Key{}, engine);
    engine.AddStageHook(Engine::Stage::Tweens, [tweens] { tweens->Step(); });
    engine.AddDestroyHook([weak = std::weak_ptr<Tweens>(tweens)](GameObject*) {
        if (auto live = weak.lock())
            live->DropDestroyed();
    });
    registry.push_back({&engine, tweens});
    return *tweens;
}

Tweens& Tweens::Current() {
    return Of(Engine::Current());
}

TweenPtr Tweens::Make(float duration) {
    auto tween =
        std::allocate_shared<Tween>(BlockAllocator<Tween>(blocks_), Tween::Key{}, this, duration);
    tweens_.push_back(tween);
    return tween;
}

TweenPtr Tweens::Add(std::unique_ptr<TweenDriver> driver, float duration) {
    TweenPtr tween = Make(duration);
    tween->driver_ = driver.get();
    tween->ownedDriver_ = std::move(driver);
    return tween;
}

template <class D, class... A> TweenPtr Tweens::Place(float duration, A&&... args) {
    static_assert(sizeof(D) <= Tween::kDriverSpace && alignof(D) <= alignof(void*),
                  "the engine's drivers fit inside a tween");
    TweenPtr tween = Make(duration);
    tween->driver_ = ::new (static_cast<void*>(tween->driverSpace_)) D(std::forward<A>(args)...);
    tween->placedDriver_ = true;
    return tween;
}

void Tweens::Reserve(size_t count) {
    tweens_.reserve(count);
    finished_.reserve(count);
    blocks_->Reserve(count);
    // Tweens made and let go at once, never stepped: their memory waits in the blocks.
    const size_t running = tweens_.size();
    std::vector<TweenPtr> made;
    made.reserve(count);
    while (made.size() < count)
        made.push_back(Make(0.0f));
    tweens_.resize(running);
    made.clear();
}

void Tweens::Step() {
    if (tweens_.empty())
        return;
    const TimeState& time = engine_->time();
    const double scaled = std::max(0.0f, time.deltaTime);
    const double unscaled = std::max(0.0f, time.unscaledDeltaTime);
    // Tweens made by callbacks land behind `n` and wait for the next frame.
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        Tween* t = tweens_[i].get(); // re-read: callbacks may grow the list
        if (t->IsActive())
            t->Advance(t->unscaled_ ? unscaled : scaled);
    }
    // The finished ones leave the list, which keeps its order, and only then let go of what
    // they hold: letting go runs no code of the list's.
    size_t kept = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        if (tweens_[i]->IsActive()) {
            if (kept != i)
                tweens_[kept] = std::move(tweens_[i]);
            ++kept;
        } else {
            finished_.push_back(std::move(tweens_[i]));
        }
    }
    tweens_.resize(kept);
    for (const TweenPtr& t : finished_)
        t->Release();
    finished_.clear();
}

void Tweens::DropDestroyed() {
    if (linked_ == 0)
        return;
    for (auto& t : tweens_)
        if (t->IsActive() && t->link_ && t->link_->destroyed())
            t->Kill();
}

int Tweens::KillTweensOf(const void* target, bool complete) {
    if (!target)
        return 0;
    int killed = 0;
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        Tween* t = tweens_[i].get();
        if (t->IsActive() && (t->target_ == target || t->link_ == target)) {
            t->Kill(complete);
            ++killed;
        }
    }
    return killed;
}

int Tweens::KillAll(bool complete) {
    int killed = 0;
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        Tween* t = tweens_[i].get();
        if (t->IsActive()) {
            t->Kill(complete);
            ++killed;
        }
    }
    return killed;
}

size_t Tweens::ActiveCount() const {
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(),
                                             [](const TweenPtr& t) { return t->IsActive(); }));
}

// ---- factories ----

TweenPtr DOMove(Transform& transform, const glm::vec3& to, float duration) {
    return OnTransform<MoveDriver>(transform, duration, to, true);
}

TweenPtr DOLocalMove(Transform& transform, const glm::vec3& to, float duration) {
    return OnTransform<MoveDriver>(transform, duration, to, false);
}

TweenPtr DORotate(Transform& transform, const glm::vec3& toEuler, float duration) {
    return OnTransform<RotateDriver>(transform, duration, toEuler, true);
}

TweenPtr DOLocalRotate(Transform& transform, const glm::vec3& toEuler, float duration) {
    return OnTransform<RotateDriver>(transform, duration, toEuler, false);
}

TweenPtr DOScale(Transform& transform, const glm::vec3& to, float duration) {
    return OnTransform<ScaleDriver>(transform, duration, to);
}

TweenPtr DOScale(Transform& transform, float to, float duration) {
    return DOScale(transform, glm::vec3(to), duration);
}

TweenPtr DOFloat(Callback<float()> getter, Callback<void(float)> setter, float to, float duration) {
    return Tweens::Current().Place<FloatDriver>(duration, std::move(getter), std::move(setter), to);
}

TweenPtr DOInt(Callback<int()> getter, Callback<void(int)> setter, int to, float duration) {
    return Tweens::Current().Place<IntDriver>(duration, std::move(getter), std::move(setter), to);
}

TweenPtr DOValue(float from, float to, float duration, Callback<void(float)> onStep) {
    return Tweens::Current().Place<ValueDriver>(duration, from, to, std::move(onStep));
}

int KillTweensOf(const void* target, bool complete) {
    return Tweens::Current().KillTweensOf(target, complete);
}

} // namespace engine
