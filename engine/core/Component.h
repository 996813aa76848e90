#pragma once

#include "engine/core/ObjectArena.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace engine {

class GameObject;
class Transform;
class Collider;
class Engine;

// Behaviour attached to a scene object. The engine calls Awake when the object is first active,
// OnEnable/OnDisable as it is switched, Start before its first Update, then Update and LateUpdate
// every frame, the trigger callbacks when a volume of the object meets another collider, and
// OnAnimationEvent when a clip of the object's animator passes one of its events.
// A type's class name without namespace or template arguments ("BattleWindow").
std::string ClassNameOf(const std::type_info& type);
template <class T> std::string ClassNameOf() {
    return ClassNameOf(typeid(T));
}

class Component {
public:
    BEANTOBAR_ARENA_ALLOCATED
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject* gameObject() const { return owner_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }
    uint64_t sequence() const { return seq_; }

    template <class T> T* GetComponent() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    // A clip of the object's animator reached an event (the blow of a chop, the last frame of
    // an unlock); `name` is the event's name, as the clip data gives it.
    virtual void OnAnimationEvent(const std::string& /*name*/) {}

    // The class name, as templates and dumps name it.
    virtual std::string TypeName() const;
    // Values from a template (whose reader refuses keys the type was not registered with); a
    // value it can't take throws.
    virtual void Load(const nlohmann::json& /*values*/) {}
    // The same, from values every copy of one template shares and that stay as they are while
    // `values` is held: what a type derives from them alone can be derived once, for all the
    // copies (an animator's state machine).
    virtual void LoadShared(const std::shared_ptr<const nlohmann::json>& values) { Load(*values); }
    // The main fields, for the state dump.
    virtual void Dump(nlohmann::json& /*out*/) const {}

    // Timed calls, identified by name so that they can be cancelled; scaled time.
    void Invoke(const std::string& name, float delay, std::function<void()> call);
    void InvokeRepeating(const std::string& name, float delay, float interval,
                         std::function<void()> call);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

private:
    friend class GameObject;
    friend class Engine;

    GameObject* owner_ = nullptr;
    uint64_t seq_ = 0;
    uint8_t frameMethods_ = 0; // which of Start, Update and LateUpdate its class has
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false; // between OnEnable and OnDisable
    bool destroyed_ = false;
    bool scheduled_ = false; // awake, enabled and in the active scene: on the frame's lists
};

} // namespace engine

#include "engine/core/GameObject.h"

template <class T> T* engine::Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}

inline bool engine::Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}
