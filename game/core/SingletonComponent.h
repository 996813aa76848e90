#pragma once

#include "engine/core/Engine.h"
#include "engine/log/Log.h"

namespace game {

// One scene component of a type per running game; a second one that wakes removes itself.
template <class T> class SingletonComponent : public engine::Component {
public:
    static T* Instance() {
        if (_Instance && !_Instance->destroyed())
            return _Instance;
        _Instance = engine::Engine::Current().FindObjectOfType<T>();
        if (!_Instance)
            _Instance =
                engine::GameObject::Create(engine::ClassNameOf<T>())->template AddComponent<T>();
        return _Instance;
    }
    static T* InstanceOrNull() {
        return _Instance && !_Instance->destroyed() ? _Instance : nullptr;
    }

    void Awake() override { WakeUp(); }
    void OnDestroy() override {
        if (_Instance == this)
            _Instance = nullptr;
    }

protected:
    // The duplicate check; a type that replaces the wake-up step may skip it.
    void WakeUp() {
        if (!_Instance || _Instance->destroyed())
            _Instance = static_cast<T*>(this);
        if (Instance() != this) {
            engine::Engine::Current().Destroy(gameObject());
            engine::Log::Warning("has instance destory " + engine::ClassNameOf<T>());
        }
    }
    static inline T* _Instance = nullptr;
};

} // namespace game
