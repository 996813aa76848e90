#pragma once

#include "engine/core/Engine.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace engine {

// One instance of an engine module (physics, animators, particles) per engine, made the first
// time it is asked for. The module is kept alive by the stage hooks it installs from
// `M::Install(engine, self)`, so it lives exactly as long as its engine; a later engine at the
// same address gets a fresh one.
template <class M> M& ModuleOf(Engine& engine) {
    struct Entry {
        Engine* engine;
        std::weak_ptr<M> module;
    };
    static std::vector<Entry> registry;
    for (auto& e : registry)
        if (e.engine == &engine)
            if (auto live = e.module.lock())
                return *live;
    registry.erase(std::remove_if(registry.begin(), registry.end(),
                                  [](const Entry& e) { return e.module.expired(); }),
                   registry.end());
    auto module = std::make_shared<M>(engine);
    M::Install(engine, module);
    registry.push_back({&engine, module});
    return *module;
}

// Components of one kind that a module steps, kept in creation order (by sequence) so that
// every frame handles them in the same order.
template <class T> class SequencedList {
public:
    void Add(T* item) {
        auto it = std::lower_bound(items_.begin(), items_.end(), item, Before);
        if (it == items_.end() || *it != item)
            items_.insert(it, item);
    }
    void Remove(T* item) {
        auto it = std::lower_bound(items_.begin(), items_.end(), item, Before);
        if (it != items_.end() && *it == item)
            items_.erase(it);
    }
    bool Contains(const T* item) const {
        return std::binary_search(items_.begin(), items_.end(), const_cast<T*>(item), Before);
    }
    const std::vector<T*>& items() const { return items_; }

private:
    static bool Before(const T* a, const T* b) { return a->sequence() < b->sequence(); }
    std::vector<T*> items_;
};

} // namespace engine
