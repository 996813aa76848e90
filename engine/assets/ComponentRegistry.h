#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Component types that templates may name, by their registered type name.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    static void Register(const std::string& type, Factory make);
    template <class T> static void Register(const std::string& type) {
        Register(type, [] { return std::make_unique<T>(); });
    }
    static bool Has(const std::string& type);
    static std::unique_ptr<Component> Create(const std::string& type);
    static std::vector<std::string> Types();
};

} // namespace engine
