#pragma once

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

#include <string>

namespace game {

// Small scene helpers used all over the game code.
class Util {
public:
    // The component T on the descendant at the slash path; none, silently, when either is missing.
    template <class T>
    static T* GetChildControl(const engine::GameObject* obj, const std::string& path) {
        if (!obj)
            return nullptr;
        engine::GameObject* child = obj->Find(path);
        return child ? child->GetComponent<T>() : nullptr;
    }

    template <class T> static T* AddMissingComponent(engine::GameObject* go) {
        if (T* existing = go->GetComponent<T>())
            return existing;
        return go->AddComponent<T>();
    }

    static void SetPosX(engine::Transform& trans, float x) { trans.localPosition.x = x; }
    static void SetPosY(engine::Transform& trans, float y) { trans.localPosition.y = y; }

    // Pointer handlers on a trigger, known by their owner and name.
    static void AddListener(engine::EventTrigger* trigger, engine::EventTrigger::Kind kind,
                            const void* owner, const std::string& name,
                            engine::EventTrigger::Handler handler) {
        if (trigger)
            trigger->Add(kind, owner, name, std::move(handler));
    }
    static void RemoveListener(engine::EventTrigger* trigger, engine::EventTrigger::Kind kind,
                               const void* owner, const std::string& name) {
        if (trigger)
            trigger->Remove(kind, owner, name);
    }
};

} // namespace game
