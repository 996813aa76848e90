#pragma once

#include "engine/core/ObjectArena.h"
#include "engine/core/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;
class Engine;
class GameObject;

// The lists an object keeps of what it owns; the engine keeps its roots in the first kind too.
using ChildList = ArenaVector<std::unique_ptr<GameObject>>;
using ComponentList = ArenaVector<std::unique_ptr<Component>>;

// A node of the scene: name, tag, layer, activation, placement, children and components.
// Objects are owned by their parent (roots by the engine); plain pointers observe them.
class GameObject {
public:
    BEANTOBAR_ARENA_ALLOCATED
    // Creates an active object under `parent` (a root when none).
    static GameObject* Create(const std::string& name, GameObject* parent = nullptr);

    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    bool activeSelf() const { return active_; }
    // Active and under active parents; kept up to date as objects are switched and moved.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    bool destroyed() const { return destroyed_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    GameObject* parent() const { return parent_; }
    // Moves the object under `parent` (a root when none); with `worldPositionStays` its world
    // placement is kept, otherwise its local one.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    GameObject* GetChild(size_t index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const GameObject* ancestor) const;

    // Descendant at a slash-separated relative path ("bar/Btn/UpgradeBtn"); none when missing.
    GameObject* Find(std::string_view path) const;
    // Names from the root down, joined by "/".
    std::string Path() const;

    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    template <class T, class... Args> T* AddComponent(Args&&... args);
    Component* AddComponent(std::unique_ptr<Component> component);
    const ComponentList& components() const { return components_; }
    const ChildList& children() const { return children_; }
    // Room for this many children and components, for whoever knows how many are coming (a
    // template's copy), so the lists do not grow one step at a time.
    void Reserve(size_t children, size_t components);

private:
    friend class Engine;
    explicit GameObject(std::string n) : name(std::move(n)), transform_(this) {}

    void DetachFromParent(std::unique_ptr<GameObject>& out);

    Transform transform_;
    GameObject* parent_ = nullptr;
    ChildList children_;
    ComponentList components_;
    bool active_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
};

} // namespace engine

#include "engine/core/Component.h"

namespace engine {

template <class T> T* GameObject::GetComponent() const {
    for (auto& c : components_) {
        if (c->destroyed())
            continue;
        if (auto* t = dynamic_cast<T*>(c.get()))
            return t;
    }
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed())
            out.push_back(t);
    return out;
}

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy())
        return nullptr;
    if (T* t = GetComponent<T>())
        return t;
    for (auto& ch : children_)
        if (T* t = ch->GetComponentInChildren<T>(includeInactive))
            return t;
    return nullptr;
}

template <class T> T* GameObject::GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (T* t = g->GetComponent<T>())
            return t;
    return nullptr;
}

template <class T, class... Args> T* GameObject::AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AddComponent(std::move(c));
    return raw;
}

} // namespace engine
