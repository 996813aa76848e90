/*
 * Switches a component on and off and forwards its timed calls to the current Engine, which holds
 * the frame lists and the queue. A switch reschedules the component first, then sends OnEnable or
 * OnDisable if its object is active. Class names come from run-time type information, demangled
 * and shortened.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace engine {

Transform& Component::transform() const {
    return owner_->transform();
}

void Component::SetEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    // Before Awake only the flag is kept; the engine's enable walk reads it when waking the
    // component.
    if (!awoken_ || destroyed_)
        return;
    Engine::Current().Reschedule(this);
    if (!owner_->activeInHierarchy())
        return;
    // Kept in step with activation, so that a component switched off by hand and then
    // deactivated with its object hears one OnDisable, and one switched on while away hears
    // OnDisable again when its object goes.
    if (on && !live_) {
        // Set before the callback, so an OnEnable that calls SetEnabled(false) still gets its
        // OnDisable.
        live_ = true;
        OnEnable();
    } else if (!on && live_) {
        live_ = false;
        OnDisable();
    }
}

std::string Component::TypeName() const {
    return ClassNameOf(typeid(*this));
}

std::string ClassNameOf(const std::type_info& type) {
    int status = 0;
    const char* mangled = type.name();
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // Arguments are cut first because they may hold "::" too: "a::Box<b::Item>" becomes "a::Box",
    // then "Box"; the other order would leave "Item>".
    if (auto lt = name.find('<'); lt != std::string::npos)
        name = name.substr(0, lt);
    if (auto colon = name.rfind("::"); colon != std::string::npos)
        name = name.substr(colon + 2);
    return name;
}

void Component::Invoke(const std::string& name, float delay, std::function<void()> call) {
    Engine::Current().AddTimedCall(this, name, delay, -1.0f, std::move(call));
}

void Component::InvokeRepeating(const std::string& name, float delay, float interval,
                                std::function<void()> call) {
    // A negative interval marks a one-shot call, so -2 becomes 0, which repeats every frame.
    Engine::Current().AddTimedCall(this, name, delay, interval < 0 ? 0.0f : interval,
                                   std::move(call));
}

void Component::CancelInvoke(const std::string& name) {
    if (auto* e = Engine::CurrentOrNull())
        e->CancelTimedCalls(this, &name);
}

void Component::CancelInvoke() {
    // A null name matches every call this component owns.
    if (auto* e = Engine::CurrentOrNull())
        e->CancelTimedCalls(this, nullptr);
}

bool Component::IsInvoking(const std::string& name) const {
    auto* e = Engine::CurrentOrNull();
    return e && e->HasTimedCall(this, name);
}

} // namespace engine
