/*
 * Reads a window's settings from template JSON and writes some of them back out for a dump. A key
 * that is absent keeps the value the field already has, while an enum value that is out of range
 * or misspelt throws std::runtime_error.
 */
#include "game/ui/WindowInfo.h"
#include "engine/assets/JsonValues.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace game {

namespace {
// Position in each table is the enum's numeric value, so the order must follow WindowType and
// OpenAnimType.
const char* kWindowTypes[] = {"Normal", "Modal", "Tips", "System"};
const char* kAnimTypes[] = {"None", "Position", "Scale", "Alpha", "ScaleAndAlpha", "Custom"};

template <class E, size_t N>
E Enum(const nlohmann::json& v, const char* key, E fallback, const char* (&names)[N]) {
    auto it = v.find(key);
    if (it == v.end())
        return fallback;
    // Templates may give a number or a name: for windowType, 1 and "Modal" both give
    // WindowType::Modal, while 4 throws.
    if (it->is_number_integer()) {
        const int n = it->get<int>();
        if (n < 0 || n >= static_cast<int>(N))
            throw std::runtime_error(std::string(key) + " out of range");
        return static_cast<E>(n);
    }
    const std::string s = it->get<std::string>();
    for (size_t i = 0; i < N; ++i)
        if (s == names[i])
            return static_cast<E>(i);
    throw std::runtime_error(std::string(key) + ": no value named " + s);
}

glm::vec3 V3(const nlohmann::json& v, const char* key, glm::vec3 fallback) {
    auto it = v.find(key);
    if (it == v.end())
        return fallback;
    // A list of fewer than three numbers makes at() throw; extra ones are ignored.
    return {it->at(0).get<float>(), it->at(1).get<float>(), it->at(2).get<float>()};
}
} // namespace

const char* ToString(WindowType t) {
    const int i = static_cast<int>(t);
    // The bound is the table's length written out, so a new enum value needs both changed, or it
    // prints as "?".
    return i >= 0 && i < 4 ? kWindowTypes[i] : "?";
}

const char* ToString(OpenAnimType t) {
    const int i = static_cast<int>(t);
    return i >= 0 && i < 6 ? kAnimTypes[i] : "?";
}

void WindowInfo::Load(const nlohmann::json& v) {
    windowType = Enum(v, "windowType", windowType, kWindowTypes);
    openAnimType = Enum(v, "openAnimType", openAnimType, kAnimTypes);
    closeAnimType = Enum(v, "closeAnimType", closeAnimType, kAnimTypes);
    animTime = engine::ReadNumber(v, "animTime", animTime, 0.0f, 10.0f); // seconds
    closeOnEmpty = v.value("closeOnEmpty", closeOnEmpty);
    mask = v.value("mask", mask);
    defaultPos = V3(v, "defaultPos", defaultPos);
    openPos = V3(v, "openPos", openPos);
    group = engine::ReadWhole(v, "group", group, 0, 100);
}

void WindowInfo::Dump(nlohmann::json& out) const {
    out["windowType"] = ToString(windowType);
    out["openAnimType"] = ToString(openAnimType);
    out["closeAnimType"] = ToString(closeAnimType);
    out["group"] = group;
    out["mask"] = mask;
}

} // namespace game
