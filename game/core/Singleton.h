#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace game {

// Common base of the plain singletons.
class ISingleton {
public:
    virtual ~ISingleton() = default;
};

namespace detail {
// Every plain singleton made so far, newest last; lets a test (or a second headless run in one
// process) start again from nothing. Play never calls it.
std::vector<std::function<void()>>& SingletonResetters();
} // namespace detail

// Drops every plain singleton, newest first.
void ResetAllSingletons();

// A lazily created object that lives for the run, one per type.
template <class T> class Singleton : public ISingleton {
public:
    static T& Instance() {
        if (!_instance) {
            _instance.reset(new T());
            detail::SingletonResetters().push_back([] { _instance.reset(); });
        }
        return *_instance;
    }
    static bool Exists() { return _instance != nullptr; }

protected:
    Singleton() = default;

private:
    static inline std::unique_ptr<T> _instance;
};

} // namespace game
