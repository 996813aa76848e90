#pragma once

#include "engine/core/Callback.h"
#include "engine/tween/Ease.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Engine;
class GameObject;
class Transform;
class Tweens;

// How a tween moves its value. Begin reads where the value starts, on the tween's first step
// after its delay (so wherever the object was put in the meantime is where it starts); Apply sets
// the value at eased progress (0 to 1, a little beyond for the overshooting curves); End sets
// exactly the end value.
class TweenDriver {
public:
    virtual ~TweenDriver() = default;
    virtual void Begin() {}
    virtual void Apply(float eased) = 0;
    virtual void End() = 0;
};

class Tween;
using TweenPtr = std::shared_ptr<Tween>;

// One animation of a value over a duration, stepped by its engine's Tweens once a frame. The
// handle may be kept after the tween is over; it then does nothing.
//
// On the step that reaches the end the value is set to exactly the end value, then OnUpdate runs,
// then OnComplete. Complete() does the same at once; Kill() stops without either callback.
//
// Play makes tweens all the time (every hit, flight, shake and count), so making one allocates
// nothing once play has warmed up: tweens come from their engine's pool and go back to it when
// the last handle is let go, the transform and value tweens keep their driver inside the tween,
// and callbacks keep a lambda of a few captures inside themselves (engine::Callback).
class Tween : public std::enable_shared_from_this<Tween> {
    struct Key {
        explicit Key() = default;
    };

public:
    Tween(Key, Tweens* owner, std::unique_ptr<TweenDriver> driver, float duration);
    Tween(Key, Tweens* owner, float duration); // its driver is placed inside it afterwards
    ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Runs after every step that moved the value, the last one included.
    TweenPtr OnUpdate(Callback<void()> fn);
    // Runs once, after the last step (or Complete()); never after Kill().
    TweenPtr OnComplete(Callback<void()> fn);
    TweenPtr SetEase(Ease ease);
    // true: runs on real frame time, so it plays while the game is paused (time scale 0).
    TweenPtr SetUpdate(bool unscaledTime);
    // Seconds to wait before the first step; the value is read when the wait is over.
    TweenPtr SetDelay(float seconds);
    // An id that KillTweensOf finds the tween by (transform tweens carry their Transform).
    TweenPtr SetTarget(const void* target);
    // The object whose destruction drops the tween silently (transform tweens carry their
    // object); linking one that is already destroyed drops the tween at once.
    TweenPtr SetLink(GameObject* go);

    // Jumps to the end value and runs OnUpdate and OnComplete once; nothing when already over.
    void Complete();
    // Stops where it is, without OnComplete; with `complete` it is Complete() instead.
    void Kill(bool complete = false);
    void Pause() { paused_ = true; }
    void Play() { paused_ = false; }

    // Still to step or complete: neither finished nor killed.
    bool IsActive() const { return state_ == State::Playing; }
    // Active and not paused (a delay counts as playing).
    bool IsPlaying() const { return IsActive() && !paused_; }
    // Reached its end, by stepping or by Complete().
    bool IsComplete() const { return state_ == State::Completed; }
    // Seconds of progress, delay not counted; the duration once complete.
    float Elapsed() const { return static_cast<float>(elapsed_); }
    float Duration() const { return static_cast<float>(duration_); }
    Ease ease() const { return ease_; }
    bool unscaled() const { return unscaled_; }
    const void* target() const { return target_; }
    GameObject* link() const { return link_; }

private:
    friend class Tweens;
    enum class State { Playing, Finishing, Completed, Killed };

    void Advance(double dt);
    void Finish();
    void Retire(State to);
    void RunUpdate();
    void Release();
    void DropDriver();

    // Room for the engine's own drivers, so that they need no allocation of their own.
    static constexpr size_t kDriverSpace = 128;

    Tweens* owner_;
    TweenDriver* driver_ = nullptr;            // in driverSpace_ when placed, else owned
    std::unique_ptr<TweenDriver> ownedDriver_; // one handed in from outside
    alignas(alignof(void*)) unsigned char driverSpace_[kDriverSpace];
    bool placedDriver_ = false;
    Callback<void()> onUpdate_;
    Callback<void()> onComplete_;
    Callback<void()> nextUpdate_; // set from inside OnUpdate, swapped in once it returns
    const void* target_ = nullptr;
    GameObject* link_ = nullptr;
    double duration_;
    double delay_ = 0.0;
    double elapsed_ = 0.0;
    Ease ease_ = kDefaultEase;
    State state_ = State::Playing;
    bool unscaled_ = false;
    bool paused_ = false;
    bool started_ = false;
    bool inUpdate_ = false;
    bool hasNextUpdate_ = false;
};

// The running tweens of one engine. They are stepped at the engine's tween stage in creation
// order, so completions within a frame come in the order the tweens were made; a tween made
// while the tweens are being stepped (in a callback) takes its first step in the next frame.
class Tweens {
    struct Key {
        explicit Key() = default;
    };

public:
    Tweens(Key, Engine& engine);
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // The engine's tweens, made and hooked into its frame the first time they are asked for.
    static Tweens& Of(Engine& engine);
    // The current engine's tweens.
    static Tweens& Current();

    // A new tween that drives its value with `driver`; a duration of 0 or less (or not a
    // number) completes on its first step.
    TweenPtr Add(std::unique_ptr<TweenDriver> driver, float duration);
    // The same with a driver of the engine's own, made inside the tween.
    template <class D, class... A> TweenPtr Place(float duration, A&&... args);

    // Kills every active tween whose target or link is `target`, oldest first, completing them
    // when asked. Tweens their completions start are left running. Returns how many it stopped.
    int KillTweensOf(const void* target, bool complete = false);
    int KillAll(bool complete = false);
    // Tweens still to step or complete.
    size_t ActiveCount() const;
    // Makes room for `count` tweens alive at once, so that play up to that many makes tweens
    // without allocating from its first frame on.
    void Reserve(size_t count);

private:
    friend class Tween;

    class Blocks;
    template <class T> struct BlockAllocator;
    void Step();
    void DropDestroyed();
    TweenPtr Make(float duration);

    Engine* engine_;
    // Where the tweens' memory comes from and goes back to; shared with every tween made, so a
    // handle kept after its engine is gone still has somewhere to give its memory back.
    std::shared_ptr<Blocks> blocks_;
    std::vector<TweenPtr> tweens_;   // creation order
    std::vector<TweenPtr> finished_; // scratch of Step, kept so a frame allocates nothing
    size_t linked_ = 0;              // active tweens with a link, so most destroys cost nothing
};

// Transform tweens; their target is the Transform and their link its object.
TweenPtr DOMove(Transform& transform, const glm::vec3& to, float duration);      // world
TweenPtr DOLocalMove(Transform& transform, const glm::vec3& to, float duration); // local
// Rotations to Euler angles in degrees, turning the shortest way from wherever the transform
// points when the tween begins; the last step sets the given angles themselves.
TweenPtr DORotate(Transform& transform, const glm::vec3& toEuler, float duration);      // world
TweenPtr DOLocalRotate(Transform& transform, const glm::vec3& toEuler, float duration); // local
TweenPtr DOScale(Transform& transform, const glm::vec3& to, float duration); // local scale
TweenPtr DOScale(Transform& transform, float to, float duration);            // uniform

// A float read with `getter` when the tween begins and written with `setter` at every step
// (a transparency, a fill amount).
TweenPtr DOFloat(Callback<float()> getter, Callback<void(float)> setter, float to, float duration);
// A whole number counted from the getter's value to `to`; each step writes the nearest whole
// number (halves away from zero), so a count-up label never shows a fraction and ends on `to`.
TweenPtr DOInt(Callback<int()> getter, Callback<void(int)> setter, int to, float duration);
// A float from `from` to `to`, handed to `onStep` at every step (the progress of a throw).
TweenPtr DOValue(float from, float to, float duration, Callback<void(float)> onStep);

// Tweens::KillTweensOf on the current engine.
int KillTweensOf(const void* target, bool complete = false);

} // namespace engine
