#pragma once

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

#include <functional>
#include <string>
#include <vector>

namespace game {

// Small scene helpers used all over the game code.
class Util {
public:
    // A button's tap runs `fn` as well; nothing happens for a button the template lacks.
    static void OnClick(engine::Button* button, std::function<void()> fn) {
        if (button)
            button->AddListener(std::move(fn));
    }
    static void ClearClicks(engine::Button* button) {
        if (button)
            button->RemoveAllListeners();
    }

    // The component T on the descendant at the slash path; none, silently, when either is missing.
    template <class T>
    static T* GetChildControl(const engine::GameObject* obj, const std::string& path) {
        if (!obj)
            return nullptr;
        engine::GameObject* child = obj->Find(path);
        return child ? child->GetComponent<T>() : nullptr;
    }

    // The object's children, listed into `list` once: a model whose children never change (a
    // chocolate's looks) is listed again only if they did, so showing a look builds nothing.
    static void ListChildrenOnce(const engine::GameObject* obj,
                                 std::vector<engine::GameObject*>& list) {
        const auto& children = obj->children();
        if (list.size() == children.size())
            return;
        list.clear();
        list.reserve(children.size());
        for (auto& child : children)
            list.push_back(child.get());
    }

    template <class T> static T* AddMissingComponent(engine::GameObject* go) {
        if (T* existing = go->GetComponent<T>())
            return existing;
        return go->AddComponent<T>();
    }

    static void SetPosX(engine::Transform& trans, float x) {
        glm::vec3 p = trans.localPosition();
        p.x = x;
        trans.SetLocalPosition(p);
    }
    static void SetPosY(engine::Transform& trans, float y) {
        glm::vec3 p = trans.localPosition();
        p.y = y;
        trans.SetLocalPosition(p);
    }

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
