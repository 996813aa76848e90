#pragma once

#include "engine/core/Engine.h"
#include "engine/core/SequencedList.h"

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

} // namespace engine
