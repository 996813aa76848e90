/*
 * Builds and edits the scene tree: creating nodes, switching them on and off, reordering and
 * reparenting them, looking them up by path and attaching components. A node sits in exactly one
 * owning list, its parent's children or the engine's roots, and moves between lists by passing its
 * unique_ptr along. Creation, reparenting and reordering bump the engine's hierarchyVersion_.
 * Activity changes compare activeInHierarchy_ before and after RefreshActivity, and call
 * SendEnable only when the effective state flipped.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"

#include <algorithm>

namespace engine {

GameObject* GameObject::Create(const std::string& name, GameObject* parent) {
    std::unique_ptr<GameObject> go(new GameObject(name));
    GameObject* raw = go.get();
    ++Engine::Current().hierarchyVersion_;
    if (parent) {
        raw->parent_ = parent;
        // A new node has active_ set, so its effective state is simply the parent's; a root keeps
        // the default of true.
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(std::move(go));
    } else {
        Engine::Current().Adopt(std::move(go));
    }
    return raw;
}

GameObject::~GameObject() = default;

void GameObject::Reserve(size_t children, size_t components) {
    children_.reserve(children_.size() + children);
    components_.reserve(components_.size() + components);
}

void GameObject::SetActive(bool on) {
    if (on == active_ || destroyed_)
        return;
    // Switching on a node under an inactive parent changes active_ but not the effective state, so
    // no enable notice goes out.
    const bool was = activeInHierarchy_;
    active_ = on;
    Engine& e = Engine::Current();
    e.RefreshActivity(this);
    if (was != activeInHierarchy_)
        e.SendEnable(this, activeInHierarchy_);
}

GameObject* GameObject::GetChild(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

int GameObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : Engine::Current().roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

void GameObject::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : Engine::Current().roots_;
    const int from = GetSiblingIndex();
    if (from < 0)
        return;
    // The index is the final position, counted after removal: in A B C D, moving A to 2 erases it,
    // leaving B C D, then inserts it to give B C A D. Out-of-range values land on the nearest end.
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (index == from)
        return;
    ++Engine::Current().hierarchyVersion_;
    auto self = std::move(list[from]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + index, std::move(self));
}

void GameObject::SetAsLastSibling() {
    const auto& list = parent_ ? parent_->children_ : Engine::Current().roots_;
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (g == ancestor)
            return true;
    return false;
}

// Hands ownership to the caller through `out`, which must keep it: dropping the pointer would
// delete this node and its subtree.
void GameObject::DetachFromParent(std::unique_ptr<GameObject>& out) {
    if (parent_) {
        auto& list = parent_->children_;
        auto it =
            std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
        out = std::move(*it);
        list.erase(it);
        parent_ = nullptr;
    } else {
        out = Engine::Current().TakeRoot(this);
    }
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    // IsChildOf counts a node as its own child, so this also refuses parenting a node to itself,
    // as well as any cycle.
    if (parent == parent_ || (parent && parent->IsChildOf(this)))
        return;
    const bool was = activeInHierarchy();
    // The world placement has to be read while the old parent is still linked, since the move
    // changes what it is computed from.
    const glm::vec3 pos = transform_.position();
    const glm::quat rot = transform_.rotation();
    const glm::vec3 scale = transform_.lossyScale();

    std::unique_ptr<GameObject> self;
    DetachFromParent(self);
    ++Engine::Current().hierarchyVersion_;
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(std::move(self));
    } else {
        Engine::Current().Adopt(std::move(self));
    }
    transform_.ParentChanged();

    if (worldPositionStays) {
        transform_.SetPosition(pos);
        transform_.SetRotation(rot);
        const glm::vec3 ps = parent ? parent->transform_.lossyScale() : glm::vec3(1.0f);
        // Dividing by the new parent's world scale cancels it: world scale 6 under a parent of 2
        // gives local 3. An axis where the parent's scale is zero takes the world value undivided.
        transform_.SetLocalScale({ps.x != 0 ? scale.x / ps.x : scale.x,
                                  ps.y != 0 ? scale.y / ps.y : scale.y,
                                  ps.z != 0 ? scale.z / ps.z : scale.z});
    }
    Engine& e = Engine::Current();
    e.RefreshActivity(this);
    if (was != activeInHierarchy_)
        e.SendEnable(this, activeInHierarchy_);
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* node = this;
    while (!path.empty() && node) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        // The first live child with the name wins and there is no backtracking: if its subtree
        // lacks the rest of the path, a later sibling of the same name is not tried.
        for (auto& c : node->children_)
            if (c->name == part && !c->destroyed_) {
                next = c.get();
                break;
            }
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // An empty path leaves the walk at its start, which counts as not found.
    return const_cast<GameObject*>(node == this ? nullptr : node);
}

std::string GameObject::Path() const {
    std::string p = name;
    for (const GameObject* g = parent_; g; g = g->parent_)
        p = g->name + "/" + p;
    return p;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->owner_ = this;
    components_.push_back(std::move(component));
    Engine& e = Engine::Current();
    e.Register(c);
    // During batching, or on an inactive object, the component is only registered here and its
    // Awake is not run by this call.
    if (!e.batching() && activeInHierarchy()) {
        e.BeginCallbacks();
        c->awoken_ = true;
        e.Reschedule(c);
        c->Awake();
        // Awake can disable or destroy the component, deactivate the object, or already have
        // brought the component live, so everything is checked again before OnEnable.
        if (c->enabled_ && !c->destroyed_ && !c->live_ && activeInHierarchy()) {
            c->live_ = true;
            c->OnEnable();
        }
        e.EndCallbacks();
    }
    return c;
}

} // namespace engine
