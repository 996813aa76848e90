#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Component types that templates may name, by their registered type name.
//
// Every type is registered with the value keys its Load reads, so a template is checked when it
// is read: a value key the type does not list is an error naming the file and the key ("tiem" is
// caught, not ignored), and a child path it lists that the template's object lacks is an error
// too. There is no way to register a type without its keys: a type that reads nothing says so
// with an empty list, and data a type takes in any shape (an animator's parameters) sits under
// one declared key holding an object, which the type's own Load checks.
//
//     ComponentRegistry::Register<AutoRecycleObj>("AutoRecycleObj", {"bh", "Time"});
//     ComponentRegistry::Register<cocoaControl>("cocoaControl", {}); // takes no values
//     ComponentRegistry::Register<BattleWindow>("BattleWindow", {}, {"imgCtrl",
//     "MouseControl/*/*"});
//
// A child path is the slash path the component looks up under its own object; "*" stands for
// the first child, whatever its name (for code that takes child 0).
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    // What a template may give one component type.
    struct Fields {
        std::vector<std::string> keys;     // every value key its Load reads
        std::vector<std::string> children; // child paths it needs under its object
    };

    static void Register(const std::string& type, Factory make, Fields fields);
    template <class T>
    static void Register(const std::string& type, std::vector<std::string> keys,
                         std::vector<std::string> children = {}) {
        Register(
            type, [] { return std::make_unique<T>(); },
            Fields{std::move(keys), std::move(children)});
    }
    static bool Has(const std::string& type);
    static std::unique_ptr<Component> Create(const std::string& type);
    // The maker of a type, looked up once by whoever makes many of it (a template's copies);
    // none when the type is not registered. It stays valid for the process: registering the
    // type again changes what it makes, not where it is.
    static const Factory* FactoryOf(const std::string& type);
    // The declared fields of a type; none when the type is not registered.
    static const Fields* FieldsOf(const std::string& type);
    static std::vector<std::string> Types();
    // A hash of every registered type with its declared keys and children: what a template
    // checked against this registry was checked against.
    static uint64_t Fingerprint();
};

} // namespace engine
