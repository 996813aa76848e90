/*
 * Holds the reset callbacks that Singleton<T>::Instance adds on creation, and runs them newest
 * first.
 */
#include "game/core/Singleton.h"

namespace game {

std::vector<std::function<void()>>& detail::SingletonResetters() {
    static std::vector<std::function<void()>> list;
    return list;
}

void ResetAllSingletons() {
    auto& list = detail::SingletonResetters();
    while (!list.empty()) {
        auto reset = std::move(list.back());
        // Removed before the call, because a destructor that creates a singleton appends to this
        // list.
        list.pop_back();
        reset();
    }
}

} // namespace game
