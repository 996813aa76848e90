#pragma once

#include "engine/core/Component.h"
#include "engine/core/EngineModule.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {

class Animators;

// A moment in a clip that calls out to the object's components (the blow of a chop, the last
// frame of an unlock). `time` is normalized: 0 the start of the clip, 1 its end.
struct AnimationEvent {
    float time = 0.0f;
    std::string name;
    float floatParameter = 0.0f;
};

// A transform value a clip moves: keys at normalized times, straight lines between them.
struct TransformCurve {
    enum class Property { LocalPosition, LocalEulerAngles, LocalScale };
    struct Key {
        float time;
        glm::vec3 value;
    };
    std::string path; // child path from the animator's object; empty for the object itself
    Property property = Property::LocalScale;
    std::vector<Key> keys; // by time

    glm::vec3 Sample(float t) const;
};

struct AnimatorState {
    std::string name;
    float length = 1.0f; // seconds the clip lasts at speed 1
    float speed = 1.0f;
    bool loop = false;
    std::vector<AnimationEvent> events; // by time
    std::vector<TransformCurve> curves;
};

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorCondition {
    enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
    Mode mode = Mode::If;
    int parameter = 0;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;
    int to = 0;
    std::vector<AnimatorCondition> conditions; // all of them must hold
    bool hasExitTime = false;
    float exitTime = 1.0f;           // normalized time of the state being left
    bool canTransitionToSelf = true; // from any state: may restart the current state
    float offset = 0.0f;             // normalized time the new state starts at
};

struct AnimatorLayer {
    std::string name;
    float weight = 1.0f;
    int defaultState = -1; // none when the layer has no states
    std::vector<AnimatorState> states;
    std::vector<int> anyTransitions;                // indices into `transitions`
    std::vector<std::vector<int>> stateTransitions; // per state
    std::vector<AnimatorTransition> transitions;

    int FindState(const std::string& name) const;
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

// The state machine an animator runs, read once from template values and shared by copies.
//
// {"parameters": {"floats": {"speed": 0}, "ints": {"n": 0}, "bools": {"Carrying": false},
//                 "triggers": ["getCocoa", "slap"]},
//  "layers": [{"name": "Base", "weight": 1, "default": "Idle",
//              "states": [{"name": "Chop", "length": 0.6, "speed": 1, "loop": false,
//                          "events": [{"time": 0.5, "name": "JudgeAttrackTree", "float": 0}],
//                          "curves": [{"path": "", "property": "localScale",
//                                      "keys": [[0, 0.1, 0.1, 0.1], [1, 1, 1, 1]]}]}],
//              "transitions": [{"from": "Any", "to": "Chop",
//                               "conditions": [{"param": "getCocoa"}]},
//                              {"from": "Idle", "to": "Run",
//                               "conditions": [{"param": "speed", "op": "Greater", "value": 0.1}]},
//                              {"from": "Chop", "to": "Idle", "exitTime": 1}]}]}
//
// Condition ops: "If" (the default: a bool is true, a trigger is set), "IfNot" (a bool is
// false), "Greater" and "Less" (floats and ints), "Equals" and "NotEqual" (ints). A transition
// needs a condition or an exit time. A layer without "default" starts in its first state.
struct AnimatorController {
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    // Throws std::runtime_error naming what is wrong.
    static std::shared_ptr<const AnimatorController> Parse(const nlohmann::json& values);
    int FindParameter(const std::string& name) const;
};

// What a layer is playing.
struct AnimatorStateInfo {
    std::string name;            // empty when the layer has no state
    float normalizedTime = 0.0f; // whole part: loops done; a clip that does not loop goes past 1
    float length = 0.0f;
    bool loop = false;
    bool IsName(const std::string& n) const { return !name.empty() && name == n; }
};

// Runs an animation state machine on its object: parameters set by the game choose the states
// through the transitions, states play their clips in scaled time, and clip events call
// OnAnimationEvent(name) on every active, enabled component of the object, in component order.
// Stepped at the animator stage of every frame, after the tweens; transitions are looked at once
// a step, before the clip moves on. Transitions are instant (no cross-fades).
//
// A trigger stays set until a transition that tests it is taken (which clears it) or it is
// reset. An event fires once each time the clip passes its moment, each loop included, even
// when one long frame passes it several times.
//
// Holding a state at a point, for a press that follows its piece: set `speed` to 0 and Play
// the state at the wanted normalized time whenever it changes.
//
// Deactivated and activated again (as a pooled object is), the animator starts afresh: default
// states, default parameters, template weights; `keepStateOnDisable` keeps them instead.
class Animator : public Component {
public:
    float speed = 1.0f; // multiplies every state's speed; 0 holds every layer where it is
    bool keepStateOnDisable = false;

    ~Animator() override;
    void OnEnable() final;
    void OnDisable() final;
    void OnDestroy() final;

    // Parameters. An unknown name, or one of another kind, is ignored with a warning (once per
    // name), and reads give 0 / false.
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    // A trigger still waiting for a transition to take it.
    bool IsTriggerSet(const std::string& name) const;

    // Layers, by index or name; an unknown layer reads as weight 0 and ignores writes.
    int layerCount() const;
    int GetLayerIndex(const std::string& name) const; // -1 when there is none
    std::string GetLayerName(int layer) const;
    float GetLayerWeight(int layer) const;
    float GetLayerWeight(const std::string& layer) const;
    void SetLayerWeight(int layer, float weight); // clamped to 0..1
    void SetLayerWeight(const std::string& layer, float weight);

    // Switches `layer` (-1: the first layer that has the state) to the state at once. Without a
    // time the state starts from its beginning, even when it is already playing; with one it is
    // placed there and the events before and at that point do not fire.
    void Play(const std::string& stateName, int layer = -1,
              float normalizedTime = -std::numeric_limits<float>::infinity());
    bool HasState(int layer, const std::string& stateName) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;

    // While OnAnimationEvent runs: the event being delivered (for its float); otherwise none.
    const AnimationEvent* firingEvent() const { return firing_; }

    // Moves the animator on by `dt` seconds; the animator stage calls it with scaled time.
    void Step(float dt);

    // The machine to run, in place of the template's.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController& controller() const { return *controller_; }

    std::string TypeName() const override { return "Animator"; }
    void Load(const nlohmann::json& v) override;
    void LoadShared(const std::shared_ptr<const nlohmann::json>& v) override;
    void Dump(nlohmann::json& out) const override;

private:
    void LoadSettings(const nlohmann::json& v);

    friend class Animators;

    struct Value {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    struct LayerState {
        int state = -1;
        double time = 0.0; // normalized
        float weight = 1.0f;
        bool fresh = true; // entered from its start and not moved yet: events at the start fire
        uint32_t entries = 0;
        // The objects the state's curves move, found by path once and kept while the scene's
        // tree stays as it was (a frame looks nothing up by name).
        std::vector<GameObject*> targets;
        int targetsState = -1;
        uint64_t targetsVersion = 0;
    };

    void ResetToDefaults();
    int Parameter(const std::string& name, AnimatorParameterType type, const char* kind) const;
    void Warn(const std::string& what) const;
    void Enter(int layer, int state, double time, bool fresh);
    void TakeTransition(int layer);
    bool Holds(const AnimatorCondition& c) const;
    // Moves the layer's clip on; false when an event handler switched the animator off.
    bool Advance(int layer, double by);
    void ApplyCurves(int layer);

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<Value> values_;
    std::vector<LayerState> layers_;
    const AnimationEvent* firing_ = nullptr;
    mutable std::set<std::string> warned_;
    Animators* system_ = nullptr;
    bool everEnabled_ = false;
};

// The animators of one engine, stepped in creation order at its animator stage.
class Animators {
public:
    explicit Animators(Engine& engine);
    static void Install(Engine& engine, const std::shared_ptr<Animators>& self);
    static Animators& Of(Engine& engine);

    void Step();
    size_t count() const;

private:
    friend class Animator;
    void Add(Animator* a);
    void Remove(Animator* a);

    Engine* engine_;
    SequencedList<Animator> list_;
    std::vector<Animator*> stepping_;
};

} // namespace engine
