/*
 * Turns JSON into shared, read-only state machines and plays them on game objects. Parsing
 * resolves the names of states and parameters to indices and refuses bad data by throwing, so
 * playback can index without further checks. An animator keeps only its own parameter values and,
 * for each layer, the current state and its time, in lists that run parallel to the controller's.
 * In a step each layer first takes at most one transition, then advances its clock and fires
 * events; once all layers have done so, the curves are written to the transforms. Enabling an
 * animator registers it with the engine's list, whose step drives it, and disabling or destroying
 * it takes it off again.
 */
#include "engine/anim/Animator.h"

#include "engine/assets/JsonReader.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace engine {

namespace {

using json = nlohmann::json;

// A number of an animator's data: true and false are no numbers, though the JSON library reads
// them as 1 and 0, and no number beyond a template's (a fallback of NAN makes the key needed).
float Number(const json& v, const char* key, float fallback) {
    const auto it = v.find(key);
    if (it == v.end()) {
        if (std::isnan(fallback))
            throw std::runtime_error(std::string("\"") + key + "\" is needed");
        return fallback;
    }
    // The type is tested first because get<double>() would throw the JSON library's own error on a
    // string. The range test is written as a negated "at most" so that NaN fails it too.
    if (!it->is_number() || !(std::abs(it->get<double>()) <= 1e9))
        throw std::runtime_error(std::string("\"") + key + "\" needs a number, found " +
                                 it->dump());
    return it->get<float>();
}

// The caller's "where" already ends in ": " or is empty, so the two parts are simply joined. Being
// noreturn, it lets ParseMode end without a return value.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + what);
}

// Each object of a controller takes only the keys read from it, so a misspelt "lenght" is an
// error at its pointer (from the animator's own values), not a state that plays a second long.
void TakesOnly(const json& v, const std::string& pointer, const std::vector<std::string>& known,
               const char* what) {
    if (v.is_object())
        RejectUnknownKeys(v, pointer, known, what);
}

// For error texts only. The "?" after the switch covers a value outside the enumeration; with no
// default case, a compiler can still warn when a new kind is left out.
const char* KindName(AnimatorParameterType t) {
    switch (t) {
    case AnimatorParameterType::Float:
        return "float";
    case AnimatorParameterType::Int:
        return "int";
    case AnimatorParameterType::Bool:
        return "bool";
    case AnimatorParameterType::Trigger:
        return "trigger";
    }
    return "?";
}

AnimatorCondition::Mode ParseMode(const std::string& op, const std::string& where) {
    using M = AnimatorCondition::Mode;
    if (op == "If")
        return M::If;
    if (op == "IfNot")
        return M::IfNot;
    if (op == "Greater")
        return M::Greater;
    if (op == "Less")
        return M::Less;
    if (op == "Equals")
        return M::Equals;
    if (op == "NotEqual")
        return M::NotEqual;
    Fail(where, "no condition op \"" + op + "\"");
}

// Says which tests make sense for a kind of parameter. Holds() relies on it: it reads the int for
// Equals and NotEqual and the bool for If and IfNot without looking at the kind, so a pair allowed
// here must be handled there as well.
bool ModeFits(AnimatorCondition::Mode m, AnimatorParameterType t) {
    using M = AnimatorCondition::Mode;
    using T = AnimatorParameterType;
    switch (t) {
    case T::Float:
        return m == M::Greater || m == M::Less;
    case T::Int:
        return m == M::Greater || m == M::Less || m == M::Equals || m == M::NotEqual;
    case T::Bool:
        return m == M::If || m == M::IfNot;
    case T::Trigger:
        return m == M::If;
    }
    return false;
}

// Reads one curve, which drives one property of one object. An empty path means the animator's own
// object, and a property left out means localScale. The keys it returns are never empty and are
// sorted by time, as Sample() needs.
TransformCurve ParseCurve(const json& v, const std::string& where, const std::string& pointer) {
    TakesOnly(v, pointer, {"path", "property", "keys"}, "a curve");
    TransformCurve c;
    c.path = v.value("path", std::string());
    const std::string property = v.value("property", std::string("localScale"));
    if (property == "localPosition")
        c.property = TransformCurve::Property::LocalPosition;
    else if (property == "localEulerAngles")
        c.property = TransformCurve::Property::LocalEulerAngles;
    else if (property == "localScale")
        c.property = TransformCurve::Property::LocalScale;
    else
        Fail(where, "no curve property \"" + property + "\"");
    for (const json& k : v.at("keys")) {
        if (!k.is_array() || k.size() != 4)
            Fail(where, "a curve key is [time, x, y, z]");
        c.keys.push_back(
            {k[0].get<float>(), {k[1].get<float>(), k[2].get<float>(), k[3].get<float>()}});
    }
    // Sample() reads the first and the last key without checking that there is one.
    if (c.keys.empty())
        Fail(where, "a curve needs a key");
    // Sorted for the binary search in Sample(). The sort is stable, so two keys at the same time
    // keep their written order and make a jump: with A and then B both at 0.5 between other keys,
    // the curve runs up to A and continues from B.
    std::stable_sort(c.keys.begin(), c.keys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    return c;
}

// Reads one state with its events and curves. Times inside a state are fractions of its length,
// not seconds, so changing the length stretches the clip without touching its events or keys.
AnimatorState ParseState(const json& v, const std::string& layerWhere, const std::string& pointer) {
    TakesOnly(v, pointer, {"name", "length", "speed", "loop", "events", "curves"}, "a state");
    AnimatorState s;
    s.name = v.at("name").get<std::string>();
    // Built as soon as the name is known, so that later errors name both the layer and the state.
    const std::string where = layerWhere + "state \"" + s.name + "\": ";
    s.length = Number(v, "length", s.length);
    s.speed = Number(v, "speed", s.speed);
    s.loop = v.value("loop", s.loop);
    // Advance() divides by the length, so zero must not get through.
    if (!(s.length > 0.0f && s.length <= 3600.0f))
        Fail(where, "\"length\" must be above 0 and at most an hour (3600)");
    // Zero is allowed and holds the state still. Negative speeds are refused because time only
    // moves forward here.
    if (!(s.speed >= 0.0f && s.speed <= 100.0f))
        Fail(where, "\"speed\" must be from 0 to 100");
    if (auto it = v.find("events"); it != v.end())
        for (size_t i = 0; i < it->size(); ++i) {
            const json& e = (*it)[i];
            TakesOnly(e, JsonPointerChild(JsonPointerChild(pointer, "events"), i),
                      {"time", "name", "float"}, "an event");
            AnimationEvent ev;
            // The NAN fallback makes the time a required key, while "float" below falls back to 0.
            ev.time = Number(e, "time", NAN);
            ev.name = e.at("name").get<std::string>();
            ev.floatParameter = Number(e, "float", 0.0f);
            if (!(ev.time >= 0.0f && ev.time <= 1.0f))
                Fail(where, "event \"" + ev.name + "\" needs a time from 0 to 1");
            if (ev.name.empty())
                Fail(where, "an event needs a name");
            s.events.push_back(std::move(ev));
        }
    // Advance() stops at the first event beyond the end of its step, which is right only when they
    // are in time order. Events at the same time fire in the order they were written.
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    if (auto it = v.find("curves"); it != v.end())
        for (size_t i = 0; i < it->size(); ++i)
            s.curves.push_back(ParseCurve(
                (*it)[i], where, JsonPointerChild(JsonPointerChild(pointer, "curves"), i)));
    return s;
}

} // namespace

// Gives the value at t, a fraction of the clip, in a straight line between the two keys around it.
// Before the first key and after the last one the nearest key's value holds.
glm::vec3 TransformCurve::Sample(float t) const {
    if (t <= keys.front().time)
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    // Finds the first key later than t. The two returns above leave t strictly between the first
    // and last times, so there is always such a key and always one before it.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float x, const Key& k) { return x < k.time; });
    auto prev = next - 1;
    const float span = next->time - prev->time;
    // With keys at 0 and 0.5 and t = 0.125, u is 0.25, a quarter of the way from the first value
    // to the second.
    const float u = span > 0.0f ? (t - prev->time) / span : 1.0f;
    return glm::mix(prev->value, next->value, u);
}

int AnimatorLayer::FindState(const std::string& n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n)
            return static_cast<int>(i);
    return -1;
}

// The index found here is also the parameter's place in an animator's values_. Parse() refuses a
// name used twice, so the first match is the only one.
int AnimatorController::FindParameter(const std::string& n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n)
            return static_cast<int>(i);
    return -1;
}

// Builds a controller from its JSON or throws, in which case nothing half-built is handed out. The
// order matters: parameters come before layers, and a layer's states before its default and
// transitions, because the later parts name the earlier ones and are turned into indices at once.
std::shared_ptr<const AnimatorController> AnimatorController::Parse(const json& v) {
    auto c = std::make_shared<AnimatorController>();
    // All four kinds share one set of names, so a float and a trigger may not have the same one:
    // conditions look a parameter up by name alone.
    auto add = [&c](AnimatorParameter p) {
        if (p.name.empty())
            Fail("", "a parameter needs a name");
        if (c->FindParameter(p.name) >= 0)
            Fail("", "parameter \"" + p.name + "\" is named twice");
        c->parameters.push_back(std::move(p));
    };
    if (auto ps = v.find("parameters"); ps != v.end()) {
        TakesOnly(*ps, "/parameters", {"floats", "ints", "bools", "triggers"}, "parameters");
        if (auto it = ps->find("floats"); it != ps->end())
            for (auto& [name, value] : it->items())
                add({name, AnimatorParameterType::Float, value.get<float>(), 0, false});
        if (auto it = ps->find("ints"); it != ps->end())
            for (auto& [name, value] : it->items())
                add({name, AnimatorParameterType::Int, 0.0f, value.get<int>(), false});
        if (auto it = ps->find("bools"); it != ps->end())
            for (auto& [name, value] : it->items())
                add({name, AnimatorParameterType::Bool, 0.0f, 0, value.get<bool>()});
        // Triggers are a plain list of names, since they have no default value: each starts unset.
        if (auto it = ps->find("triggers"); it != ps->end())
            for (const json& name : *it)
                add({name.get<std::string>(), AnimatorParameterType::Trigger, 0.0f, 0, false});
    }

    if (auto ls = v.find("layers"); ls != v.end()) {
        for (size_t li = 0; li < ls->size(); ++li) {
            const json& lv = (*ls)[li];
            const std::string layerPointer = JsonPointerChild("/layers", li);
            TakesOnly(lv, layerPointer, {"name", "weight", "states", "default", "transitions"},
                      "a layer");
            AnimatorLayer layer;
            // A layer without a name is called by its position, such as "Layer 0" for the first,
            // so GetLayerIndex() can still find it.
            layer.name = lv.value("name", "Layer " + std::to_string(c->layers.size()));
            const std::string where = "layer \"" + layer.name + "\": ";
            if (c->layers.end() !=
                std::find_if(c->layers.begin(), c->layers.end(),
                             [&](const auto& l) { return l.name == layer.name; }))
                Fail(where, "named twice");
            layer.weight = std::clamp(Number(lv, "weight", 1.0f), 0.0f, 1.0f);
            if (auto it = lv.find("states"); it != lv.end())
                for (size_t si = 0; si < it->size(); ++si) {
                    AnimatorState s =
                        ParseState((*it)[si], where,
                                   JsonPointerChild(JsonPointerChild(layerPointer, "states"), si));
                    if (layer.FindState(s.name) >= 0)
                        Fail(where, "state \"" + s.name + "\" is named twice");
                    layer.states.push_back(std::move(s));
                }
            // Turns a state's name into its index, or fails. It may be called only after the loop
            // above has read all the states.
            auto state = [&](const std::string& n) {
                const int i = layer.FindState(n);
                if (i < 0)
                    Fail(where, "no state \"" + n + "\"");
                return i;
            };
            // Without a "default" the first state written is the one the layer starts in. A layer
            // with no states at all is allowed and plays nothing.
            if (auto it = lv.find("default"); it != lv.end())
                layer.defaultState = state(it->get<std::string>());
            else if (!layer.states.empty())
                layer.defaultState = 0;

            // One list of outgoing transitions for each state, filled below in written order.
            // TakeTransition() takes the first that passes, so that order is their priority.
            layer.stateTransitions.resize(layer.states.size());
            if (auto it = lv.find("transitions"); it != lv.end())
                for (size_t ti = 0; ti < it->size(); ++ti) {
                    const json& tv = (*it)[ti];
                    const std::string transitionPointer =
                        JsonPointerChild(JsonPointerChild(layerPointer, "transitions"), ti);
                    TakesOnly(
                        tv, transitionPointer,
                        {"from", "to", "exitTime", "canTransitionToSelf", "offset", "conditions"},
                        "a transition");
                    AnimatorTransition t;
                    const std::string from = tv.at("from").get<std::string>();
                    // "Any" is reserved here: it is tested before the states are searched, so a
                    // state of that name cannot be the start of a transition.
                    t.from = from == "Any" ? AnimatorTransition::kAnyState : state(from);
                    t.to = state(tv.at("to").get<std::string>());
                    const std::string twhere =
                        where + "transition " + from + " -> " + layer.states[t.to].name + ": ";
                    // The key's presence, not its value, turns the exit time on, so 0 counts as
                    // one. It is measured in passes of the clip and has no upper limit: 1 is the
                    // end of the first pass, 2.5 the middle of a loop's third.
                    if (auto e = tv.find("exitTime"); e != tv.end()) {
                        t.hasExitTime = true;
                        t.exitTime = Number(tv, "exitTime", 0.0f);
                        if (!(t.exitTime >= 0.0f))
                            Fail(twhere, "\"exitTime\" must not be negative");
                    }
                    // Looked at only for transitions from "Any"; one written from a state to
                    // itself is taken regardless.
                    t.canTransitionToSelf = tv.value("canTransitionToSelf", true);
                    // Where in the target clip to start, as a fraction: 0.25 enters a 2 second
                    // clip at half a second.
                    t.offset = Number(tv, "offset", 0.0f);
                    if (!(t.offset >= 0.0f && t.offset <= 1.0f))
                        Fail(twhere, "\"offset\" must be from 0 to 1");
                    if (auto cs = tv.find("conditions"); cs != tv.end())
                        for (size_t ci = 0; ci < cs->size(); ++ci) {
                            const json& cv = (*cs)[ci];
                            TakesOnly(cv,
                                      JsonPointerChild(
                                          JsonPointerChild(transitionPointer, "conditions"), ci),
                                      {"param", "op", "value"}, "a condition");
                            AnimatorCondition cond;
                            const std::string param = cv.at("param").get<std::string>();
                            cond.parameter = c->FindParameter(param);
                            if (cond.parameter < 0)
                                Fail(twhere, "no parameter \"" + param + "\"");
                            // The op defaults to "If", so a condition on a trigger or a bool needs
                            // only its parameter's name.
                            cond.mode = ParseMode(cv.value("op", std::string("If")), twhere);
                            cond.threshold = Number(cv, "value", 0.0f);
                            const auto type = c->parameters[cond.parameter].type;
                            if (!ModeFits(cond.mode, type))
                                Fail(twhere, std::string("that op does not fit the ") +
                                                 KindName(type) + " \"" + param + "\"");
                            t.conditions.push_back(cond);
                        }
                    // Without either it would be taken at every step.
                    if (t.conditions.empty() && !t.hasExitTime)
                        Fail(twhere, "needs a condition or an exit time");
                    // Indices are kept rather than pointers, because the list of transitions still
                    // grows and the layer itself is moved into the controller afterwards.
                    const int index = static_cast<int>(layer.transitions.size());
                    if (t.from == AnimatorTransition::kAnyState)
                        layer.anyTransitions.push_back(index);
                    else
                        layer.stateTransitions[t.from].push_back(index);
                    layer.transitions.push_back(std::move(t));
                }
            c->layers.push_back(std::move(layer));
        }
    }
    return c;
}

// The animator.

Animator::~Animator() {
    // The system holds plain pointers, so an animator must leave its list before it goes. Remove()
    // clears system_, which lets OnDisable, OnDestroy and this destructor follow one another in
    // any combination.
    if (system_)
        system_->Remove(this);
}

// Joins the engine's list so that it gets stepped. An animator that was never given a controller
// gets an empty one, so the code after it can count on having one.
void Animator::OnEnable() {
    if (!controller_)
        SetController(std::make_shared<AnimatorController>());
    // The first enabling does not reset, so parameters set or a state played before it are kept.
    // Later ones start over unless keepStateOnDisable is set.
    if (everEnabled_ && !keepStateOnDisable)
        ResetToDefaults();
    everEnabled_ = true;
    Animators::Of(Engine::Current()).Add(this);
}

void Animator::OnDisable() {
    if (system_)
        system_->Remove(this);
}

void Animator::OnDestroy() {
    if (system_)
        system_->Remove(this);
}

// Null is replaced by an empty controller, so controller_ is never null after this call. The reset
// must follow, because values_ and layers_ are indexed by the controller's parameters and layers.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = controller ? std::move(controller) : std::make_shared<AnimatorController>();
    ResetToDefaults();
}

// Sizes values_ and layers_ to match the controller and puts every layer at the start of its
// default state. Weights changed in play, set triggers and the curve targets found so far are all
// dropped.
void Animator::ResetToDefaults() {
    values_.assign(controller_->parameters.size(), Value{});
    for (size_t i = 0; i < values_.size(); ++i) {
        const AnimatorParameter& p = controller_->parameters[i];
        values_[i] = {p.defaultFloat, p.defaultInt, p.defaultBool};
    }
    layers_.assign(controller_->layers.size(), LayerState{});
    for (size_t i = 0; i < layers_.size(); ++i) {
        layers_[i].weight = controller_->layers[i].weight;
        // Room for the targets of the layer's largest clip: entering a state finds its targets
        // without growing the list.
        size_t most = 0;
        for (const AnimatorState& s : controller_->layers[i].states)
            most = std::max(most, s.curves.size());
        layers_[i].targets.reserve(most);
        Enter(static_cast<int>(i), controller_->layers[i].defaultState, 0.0, true);
    }
}

// Each distinct text is logged once per animator, so a wrong name used every frame does not flood
// the log.
void Animator::Warn(const std::string& what) const {
    if (!warned_.insert(what).second)
        return;
    const std::string where = gameObject() ? gameObject()->Path() : std::string("?");
    Log::Warning("Animator on \"" + where + "\": " + what);
}

// Finds a parameter for the setters and getters. One of another kind counts as missing. A miss
// warns and gives -1, on which setters do nothing and getters return zero or false.
int Animator::Parameter(const std::string& name, AnimatorParameterType type,
                        const char* kind) const {
    const int i = controller_ ? controller_->FindParameter(name) : -1;
    if (i < 0 || controller_->parameters[i].type != type) {
        Warn(std::string("no ") + kind + " parameter \"" + name + "\"");
        return -1;
    }
    return i;
}

void Animator::SetFloat(const std::string& name, float value) {
    if (int i = Parameter(name, AnimatorParameterType::Float, "float"); i >= 0)
        values_[i].f = value;
}

float Animator::GetFloat(const std::string& name) const {
    const int i = Parameter(name, AnimatorParameterType::Float, "float");
    return i >= 0 ? values_[i].f : 0.0f;
}

void Animator::SetInteger(const std::string& name, int value) {
    if (int i = Parameter(name, AnimatorParameterType::Int, "int"); i >= 0)
        values_[i].i = value;
}

int Animator::GetInteger(const std::string& name) const {
    const int i = Parameter(name, AnimatorParameterType::Int, "int");
    return i >= 0 ? values_[i].i : 0;
}

void Animator::SetBool(const std::string& name, bool value) {
    if (int i = Parameter(name, AnimatorParameterType::Bool, "bool"); i >= 0)
        values_[i].b = value;
}

bool Animator::GetBool(const std::string& name) const {
    const int i = Parameter(name, AnimatorParameterType::Bool, "bool");
    return i >= 0 && values_[i].b;
}

// The trigger stays set, over as many steps as it takes, until a transition that has it as a
// condition is taken or ResetTrigger() is called.
void Animator::SetTrigger(const std::string& name) {
    if (int i = Parameter(name, AnimatorParameterType::Trigger, "trigger"); i >= 0)
        values_[i].b = true;
}

void Animator::ResetTrigger(const std::string& name) {
    if (int i = Parameter(name, AnimatorParameterType::Trigger, "trigger"); i >= 0)
        values_[i].b = false;
}

bool Animator::IsTriggerSet(const std::string& name) const {
    const int i = Parameter(name, AnimatorParameterType::Trigger, "trigger");
    return i >= 0 && values_[i].b;
}

// Counts the animator's own layers, which ResetToDefaults() keeps equal in number to the
// controller's. It is 0 before there is a controller, so a layer index checked against it is valid
// for both lists.
int Animator::layerCount() const {
    return static_cast<int>(layers_.size());
}

int Animator::GetLayerIndex(const std::string& name) const {
    if (!controller_)
        return -1;
    for (size_t i = 0; i < controller_->layers.size(); ++i)
        if (controller_->layers[i].name == name)
            return static_cast<int>(i);
    return -1;
}

std::string Animator::GetLayerName(int layer) const {
    return layer >= 0 && layer < layerCount() ? controller_->layers[layer].name : std::string();
}

float Animator::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[layer].weight : 0.0f;
}

// An unknown name gives index -1, for which the weight is 0; unlike setting, asking does not warn.
float Animator::GetLayerWeight(const std::string& layer) const {
    return GetLayerWeight(GetLayerIndex(layer));
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (layer < 0 || layer >= layerCount()) {
        Warn("no layer " + std::to_string(layer));
        return;
    }
    // Clamping lets NaN through, since every comparison with it is false, so it is turned into 0
    // first.
    layers_[layer].weight = std::isnan(weight) ? 0.0f : std::clamp(weight, 0.0f, 1.0f);
}

void Animator::SetLayerWeight(const std::string& layer, float weight) {
    const int i = GetLayerIndex(layer);
    // Checked here so that the warning gives the layer's name rather than "no layer -1".
    if (i < 0) {
        Warn("no layer \"" + layer + "\"");
        return;
    }
    SetLayerWeight(i, weight);
}

bool Animator::HasState(int layer, const std::string& stateName) const {
    return layer >= 0 && layer < layerCount() &&
           controller_->layers[layer].FindState(stateName) >= 0;
}

// Switches to a state at once, without a transition or its conditions. A negative layer means the
// first layer that has a state of that name; if none has, the call warns and changes nothing.
void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    if (layer < 0) {
        for (int i = 0; i < layerCount() && layer < 0; ++i)
            if (HasState(i, stateName))
                layer = i;
    }
    if (!HasState(layer, stateName)) {
        Warn("no state \"" + stateName + "\"" +
             (layer >= 0 ? " on layer " + std::to_string(layer) : std::string()));
        return;
    }
    const int state = controller_->layers[layer].FindState(stateName);
    // Negative infinity stands for "no time given": the state starts at 0 and an event at exactly
    // 0 fires. With an explicit time, even 0, an event at exactly that time is taken as already
    // past. NaN and positive infinity count as 0.
    if (normalizedTime == -std::numeric_limits<float>::infinity())
        Enter(layer, state, 0.0, true);
    else
        Enter(layer, state, std::isfinite(normalizedTime) ? normalizedTime : 0.0, false);
}

// For a layer that does not exist or has no state, the info keeps its initial values. The time
// counts whole passes too: 2.5 is the middle of a loop's third pass.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || layer >= layerCount() || layers_[layer].state < 0)
        return info;
    const AnimatorState& s = controller_->layers[layer].states[layers_[layer].state];
    info.name = s.name;
    info.normalizedTime = static_cast<float>(layers_[layer].time);
    info.length = s.length;
    info.loop = s.loop;
    return info;
}

// The one place where a layer's state changes. "fresh" says that an event exactly at the entry
// time is still to fire. The entries count goes up even when the same state is entered again,
// which is how Advance() notices a switch made by an event handler.
void Animator::Enter(int layer, int state, double time, bool fresh) {
    LayerState& l = layers_[layer];
    l.state = state;
    l.time = time;
    l.fresh = fresh;
    ++l.entries;
}

// Tests one condition against the current values. Parse() has already made sure that the op fits
// the parameter's kind.
bool Animator::Holds(const AnimatorCondition& c) const {
    using M = AnimatorCondition::Mode;
    const Value& v = values_[c.parameter];
    const AnimatorParameterType type = controller_->parameters[c.parameter].type;
    const bool isInt = type == AnimatorParameterType::Int;
    switch (c.mode) {
    case M::If:
        return v.b;
    case M::IfNot:
        return !v.b;
    case M::Greater:
        // Thresholds are floats for ints too, so an int of 3 is greater than a threshold of 2.5.
        return isInt ? static_cast<float>(v.i) > c.threshold : v.f > c.threshold;
    case M::Less:
        return isInt ? static_cast<float>(v.i) < c.threshold : v.f < c.threshold;
    case M::Equals:
        return static_cast<float>(v.i) == c.threshold;
    case M::NotEqual:
        return static_cast<float>(v.i) != c.threshold;
    }
    return false;
}

// Moves the layer on by at most one transition. Those from "Any" are tried first, then those of
// the current state, and the first that passes wins, even if a later one would pass as well.
void Animator::TakeTransition(int layer) {
    const AnimatorLayer& def = controller_->layers[layer];
    LayerState& l = layers_[layer];
    auto passes = [&](const AnimatorTransition& t) {
        // Without this, a transition from "Any" whose condition stays true would restart its own
        // target at every step.
        if (t.from == AnimatorTransition::kAnyState && t.to == l.state && !t.canTransitionToSelf)
            return false;
        // The time is not wrapped at the end of a loop, so once an exit time of 0.9 is reached it
        // stays reached: at 1.2 the transition may still be taken. A layer without a state has no
        // time to compare.
        if (t.hasExitTime && (l.state < 0 || l.time < t.exitTime))
            return false;
        // With no conditions this is true, so a transition that has only an exit time passes as
        // soon as that is reached.
        return std::all_of(t.conditions.begin(), t.conditions.end(),
                           [this](const AnimatorCondition& c) { return Holds(c); });
    };
    const AnimatorTransition* taken = nullptr;
    for (int i : def.anyTransitions)
        if (passes(def.transitions[i])) {
            taken = &def.transitions[i];
            break;
        }
    if (!taken && l.state >= 0)
        for (int i : def.stateTransitions[l.state])
            if (passes(def.transitions[i])) {
                taken = &def.transitions[i];
                break;
            }
    if (!taken)
        return;
    // Only the transition taken uses up its triggers; one that failed on another condition leaves
    // them set. Values are shared by the layers, which are stepped in order, so a trigger used up
    // by layer 0 is already unset when layer 1 looks.
    for (const AnimatorCondition& c : taken->conditions)
        if (controller_->parameters[c.parameter].type == AnimatorParameterType::Trigger)
            values_[c.parameter].b = false;
    Enter(layer, taken->to, taken->offset, true);
}

// Moves the layer's clock on by a number of seconds and fires the events it passes. It returns
// false only when a handler has switched this animator off, which tells Step() to stop.
bool Animator::Advance(int layer, double by) {
    LayerState& l = layers_[layer];
    if (l.state < 0 || by <= 0.0)
        return true;
    const AnimatorState& s = controller_->layers[layer].states[l.state];
    const double a = l.time;
    // Converts seconds to passes of the clip: 0.1 s at state speed 2 in a clip of 0.5 s is 0.4 of
    // a pass.
    const double b = a + by * s.speed / s.length;
    const bool fresh = l.fresh;
    // Stored before any event fires, so that a handler sees the new time and a Play() made in it
    // is not overwritten afterwards.
    l.time = b;
    l.fresh = false;
    if (s.events.empty() || b <= a)
        return true;

    // Each pass of the clip (each loop) fires its events once, in time order.
    const uint32_t entries = l.entries;
    // A long step can cover several passes. Looping from 0.9 to 2.2 goes through passes 0, 1 and
    // 2, and an event at 0.1 fires at 1.1 and 2.1. A clip that does not loop has only pass 0, so
    // its events do not come round again.
    const double firstPass = s.loop ? std::max(0.0, std::floor(a)) : 0.0;
    const double lastPass = s.loop ? std::floor(b) : 0.0;
    for (double pass = firstPass; pass <= lastPass; ++pass) {
        for (const AnimationEvent& e : s.events) {
            const double t = pass + e.time;
            if (t > b)
                break;
            // A step covers the times after a up to and including b, so an event exactly on the
            // border of two steps fires in the first of them only. The start itself counts just
            // after entering a state.
            if (t < a || (t == a && !fresh))
                continue;
            // Handlers are passed only the event's name; firing_ points at the whole event while
            // they run and is cleared after them.
            firing_ = &e;
            GameObject* go = gameObject();
            const size_t count = go->components().size();
            // A handler may add or remove components. The count taken beforehand keeps new ones
            // from hearing this event, and the second test guards against a list that has become
            // shorter.
            for (size_t k = 0; k < count && k < go->components().size(); ++k) {
                Component* c = go->components()[k].get();
                if (c->isActiveAndEnabled())
                    c->OnAnimationEvent(e.name);
            }
            firing_ = nullptr;
            if (!isActiveAndEnabled())
                return false;
            if (layers_[layer].entries != entries)
                return true; // a handler switched the state; the old clip says no more
        }
    }
    return true;
}

// Writes the values of the current state's curves at its present time to their target objects,
// blended by the layer's weight.
void Animator::ApplyCurves(int layer) {
    LayerState& l = layers_[layer];
    if (l.state < 0)
        return;
    const AnimatorState& s = controller_->layers[layer].states[l.state];
    if (s.curves.empty())
        return;
    const uint64_t tree = Engine::Current().hierarchyVersion();
    // Finding objects by path is done again only when the state or the object hierarchy has
    // changed since the last time.
    if (l.targetsState != l.state || l.targetsVersion != tree) {
        l.targets.clear();
        // An object that is not found is kept as null and skipped below, so targets and curves
        // stay in step by index.
        for (const TransformCurve& c : s.curves)
            l.targets.push_back(c.path.empty() ? gameObject() : gameObject()->Find(c.path));
        l.targetsState = l.state;
        l.targetsVersion = tree;
    }
    const double whole = std::floor(l.time);
    // A loop uses the part after the whole passes, so 2.25 samples at 0.25; any other clip holds
    // its last pose from 1 on.
    const float t = static_cast<float>(s.loop ? l.time - whole : std::min(l.time, 1.0));
    // The first layer always plays in full; the others blend in by their weight.
    const float w = layer == 0 ? 1.0f : l.weight;
    if (w <= 0.0f)
        return;
    for (size_t i = 0; i < s.curves.size(); ++i) {
        const TransformCurve& c = s.curves[i];
        GameObject* target = l.targets[i];
        if (!target)
            continue;
        Transform& tr = target->transform();
        const glm::vec3 v = c.Sample(t);
        // Each layer blends from what the transform holds now, including what earlier layers have
        // just written, so layer order matters: if layer 0 wrote 1 and layer 1 samples 2 at weight
        // 0.5, the result is 1.5.
        switch (c.property) {
        case TransformCurve::Property::LocalPosition:
            tr.SetLocalPosition(glm::mix(tr.localPosition(), v, w));
            break;
        case TransformCurve::Property::LocalEulerAngles:
            // Angles blend number by number, not along the shortest turn: halfway between 350 and
            // 10 is 180.
            tr.SetLocalEulerAngles(glm::mix(tr.localEulerAngles(), v, w));
            break;
        case TransformCurve::Property::LocalScale:
            tr.SetLocalScale(glm::mix(tr.localScale(), v, w));
            break;
        }
    }
}

// Runs one frame. Transitions come before the clock, so parameters set since the last step take
// effect now and the state entered already advances in the same step.
void Animator::Step(float dt) {
    if (!controller_)
        return;
    // A negative frame time or speed counts as 0, so clips never run backwards.
    const double by = static_cast<double>(std::max(dt, 0.0f)) * std::max(speed, 0.0f);
    for (int i = 0; i < layerCount(); ++i) {
        TakeTransition(i);
        if (!Advance(i, by))
            return;
    }
    // Curves wait until every layer has advanced, so they show the states that event handlers may
    // have switched to. If a handler switched the animator off, this is not reached and no pose is
    // written.
    for (int i = 0; i < layerCount(); ++i)
        ApplyCurves(i);
}

namespace {
// Every copy of a character carries the same controller values: they are parsed once and the
// controller, which never changes, is shared. A bounded number of distinct sets is kept, so
// that a stream of different ones (a fuzzer's) cannot grow it without end.
template <class Key>
std::shared_ptr<const AnimatorController>
KeptOrParsed(std::vector<std::pair<Key, std::shared_ptr<const AnimatorController>>>& kept,
             const Key& key, const nlohmann::json& values) {
    constexpr size_t kMostKept = 64;
    // A plain search through the short list. JSON keys are compared by their whole contents,
    // shared pointers only by address.
    for (const auto& [known, controller] : kept)
        if (known == key)
            return controller;
    auto controller = AnimatorController::Parse(values);
    // Once the list is full, further controllers still work but are parsed anew for each animator
    // that needs them.
    if (kept.size() < kMostKept)
        kept.emplace_back(key, controller);
    return controller;
}

// Plain values are known by what they hold.
std::shared_ptr<const AnimatorController> SharedController(const nlohmann::json& v) {
    static std::vector<std::pair<nlohmann::json, std::shared_ptr<const AnimatorController>>> kept;
    return KeptOrParsed(kept, v, v);
}

// Values a template shares among its copies are known by their own address, which no other
// values can take while they are held here, so nothing is copied or compared. A full world's
// templates give each of their characters and machines a state machine of its own (21 of 22
// differ), so nothing is lost by not looking for the same values at another address.
std::shared_ptr<const AnimatorController>
SharedController(const std::shared_ptr<const nlohmann::json>& v) {
    static std::vector<
        std::pair<std::shared_ptr<const nlohmann::json>, std::shared_ptr<const AnimatorController>>>
        kept;
    return KeptOrParsed(kept, v, *v);
}
} // namespace

// All the values serve as the key, settings included, so two animators that differ only in "speed"
// get separate, equal controllers. The controller is set first, and the settings that belong to
// the animator alone are read after it.
void Animator::Load(const nlohmann::json& v) {
    SetController(SharedController(v));
    LoadSettings(v);
}

void Animator::LoadShared(const std::shared_ptr<const nlohmann::json>& v) {
    SetController(SharedController(v));
    LoadSettings(*v);
}

// Keys left out keep the animator's present settings. This speed multiplies that of the state: 2
// here and 1.5 there play a clip at three times its normal pace.
void Animator::LoadSettings(const nlohmann::json& v) {
    speed = Number(v, "speed", speed);
    if (!(speed >= 0.0f && speed <= 100.0f))
        throw std::runtime_error("\"speed\" must be from 0 to 100");
    keepStateOnDisable = v.value("keepStateOnDisable", keepStateOnDisable);
}

// Writes the live state, not the data it was loaded from: each layer's current state, time and
// weight, and the present parameter values. A trigger shows as true while it waits to be used.
void Animator::Dump(nlohmann::json& out) const {
    out["speed"] = speed;
    json layers = json::array();
    for (int i = 0; i < layerCount(); ++i) {
        const AnimatorStateInfo info = GetCurrentAnimatorStateInfo(i);
        layers.push_back({{"name", GetLayerName(i)},
                          {"state", info.name},
                          {"normalizedTime", info.normalizedTime},
                          {"weight", layers_[i].weight}});
    }
    out["layers"] = std::move(layers);
    json params = json::object();
    for (size_t i = 0; i < values_.size(); ++i) {
        const AnimatorParameter& p = controller_->parameters[i];
        switch (p.type) {
        case AnimatorParameterType::Float:
            params[p.name] = values_[i].f;
            break;
        case AnimatorParameterType::Int:
            params[p.name] = values_[i].i;
            break;
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger:
            params[p.name] = values_[i].b;
            break;
        }
    }
    out["parameters"] = std::move(params);
}

// The engine's animators.

// Room for every character and machine a full world animates at once, so that one switched on in
// play (a customer walking in, a bought machine) grows no list.
constexpr size_t kAnimatorsAhead = 256;

// Both lists get the same room, because Step() copies the one into the other.
Animators::Animators(Engine& engine) : engine_(&engine) {
    list_.Reserve(kAnimatorsAhead);
    stepping_.reserve(kAnimatorsAhead);
}

// The hook holds a shared pointer, so the list of animators lives at least as long as the hook
// that steps it.
void Animators::Install(Engine& engine, const std::shared_ptr<Animators>& self) {
    engine.AddStageHook(Engine::Stage::Animators, [self] { self->Step(); });
}

Animators& Animators::Of(Engine& engine) {
    return ModuleOf<Animators>(engine);
}

// The back pointer marks the animator as a member; Remove() and Step() go by it instead of
// searching the list.
void Animators::Add(Animator* a) {
    a->system_ = this;
    list_.Add(a);
}

// Does nothing for an animator that is not on this list. Clearing the back pointer also makes a
// Step() under way pass over it, though its copied list still names it.
void Animators::Remove(Animator* a) {
    if (a->system_ != this)
        return;
    a->system_ = nullptr;
    list_.Remove(a);
}

size_t Animators::count() const {
    return list_.items().size();
}

// The copy goes into a member whose storage is reused from frame to frame. It holds plain pointers
// and reads each animator's system_, so one switched off during the step must not be freed before
// the step ends.
void Animators::Step() {
    // Event handlers may switch animators on or off: step the ones there at the start that are
    // still there when their turn comes; the new ones start next frame.
    stepping_ = list_.items();
    const float dt = engine_->time().deltaTime;
    for (Animator* a : stepping_)
        if (a->system_ == this)
            a->Step(dt);
}

} // namespace engine
