/*
 * Drives an animator through whole engine frames and checks which state each layer is in, how far
 * its clip has run, which clip events were heard and what its curves wrote. The fixture puts one
 * animator and one event listener on the same object. A test sets parameters or calls Play, lets
 * some frames pass, then reads the state, the normalized time or the journal. Each test gets a
 * fresh fixture, so nothing carries over between them. The last tests cover loading: machines
 * shared between copies, and machines that must be refused with an exception.
 */
#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using json = nlohmann::json;

namespace {

// Eight frames make one second: a clip of length 1 moves on by 0.125 a frame, and the half-second
// Chop by 0.125 / 0.5 = 0.25.
constexpr float kDt = 0.125f; // exact in binary, so normalized times compare exactly

// The character's machine, much as its template has it.
const json kCharacter = json::parse(R"({
  "parameters": {"floats": {"speed": 0}, "ints": {"kind": 0}, "bools": {"Carrying": false},
                 "triggers": ["getCocoa", "slap"]},
  "layers": [
    {"name": "Base", "default": "Idle",
     "states": [
       {"name": "Idle", "length": 1, "loop": true},
       {"name": "Run", "length": 1, "loop": true, "events": [{"time": 0.5, "name": "Step"}]},
       {"name": "Carry", "length": 1, "loop": true},
       {"name": "Chop", "length": 0.5,
        "events": [{"time": 0, "name": "Swing"}, {"time": 0.5, "name": "JudgeAttrackTree"},
                   {"time": 1, "name": "Done"}]}],
     "transitions": [
       {"from": "Any", "to": "Chop", "conditions": [{"param": "getCocoa"}]},
       {"from": "Idle", "to": "Run", "conditions": [{"param": "speed", "op": "Greater", "value": 0.1}]},
       {"from": "Run", "to": "Idle", "conditions": [{"param": "speed", "op": "Less", "value": 0.1}]},
       {"from": "Idle", "to": "Carry", "conditions": [{"param": "Carrying"}]},
       {"from": "Carry", "to": "Idle", "conditions": [{"param": "Carrying", "op": "IfNot"}]},
       {"from": "Chop", "to": "Idle", "exitTime": 1}]},
    {"name": "upper", "weight": 0, "default": "Empty",
     "states": [{"name": "Empty"}, {"name": "Slap", "length": 0.5},
                {"name": "Wave", "length": 1}],
     "transitions": [
       {"from": "Empty", "to": "Slap", "conditions": [{"param": "slap"}]},
       {"from": "Empty", "to": "Wave", "conditions": [{"param": "kind", "op": "Equals", "value": 2}]},
       {"from": "Slap", "to": "Empty", "exitTime": 1}]}]})");

// Writes down every clip event its object hears.
struct EventLog : Component {
    // Must be set before the first event arrives, since the handler writes through it without a
    // check.
    std::vector<std::string>* journal = nullptr;
    // Put before the event's name, so that several listeners can share one journal and still be
    // told apart.
    std::string label;
    // Runs after the entry is written, so an event whose handler switches the state or deactivates
    // the object is still in the journal.
    std::function<void(const std::string&)> also;
    void OnAnimationEvent(const std::string& name) override {
        journal->push_back(label + name);
        if (also)
            also(name);
    }
};

// Members are built in the order they are declared, so the engine exists before the object is
// created; keep it first.
struct AnimatorTest : ::testing::Test {
    Engine engine;
    std::vector<std::string> journal;
    GameObject* go = GameObject::Create("Char");
    Animator* animator = nullptr;
    EventLog* log = nullptr;

    // The machine is loaded before the animator joins the object. Ownership passes to the object,
    // and the fixture keeps only the plain pointer that AddComponent hands back.
    AnimatorTest() {
        auto a = std::make_unique<Animator>();
        a->Load(kCharacter);
        animator = static_cast<Animator*>(go->AddComponent(std::move(a)));
        log = go->AddComponent<EventLog>();
        log->journal = &journal;
    }
    // Each frame is a full engine step, so time scale and activity count just as they do in play.
    // A large `dt` makes one long frame, not several short ones.
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i)
            engine.Step(dt);
    }
    std::string State(int layer = 0) const {
        return animator->GetCurrentAnimatorStateInfo(layer).name;
    }
    // Measured in clip lengths, not seconds: 1 is the end of the clip, whatever its length.
    float Time(int layer = 0) const {
        return animator->GetCurrentAnimatorStateInfo(layer).normalizedTime;
    }
    // Empties the journal as it reads it, so each check sees only the events since the one before.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
    // Running, with the speed that keeps the machine in the run.
    void Run(float at = -std::numeric_limits<float>::infinity()) {
        // Without this the Run to Idle transition (speed below 0.1) would end the run at the next
        // step. When no time is given, Play receives minus infinity and the clip starts at 0.
        animator->SetFloat("speed", 1);
        animator->Play("Run", 0, at);
    }
};

using Strings = std::vector<std::string>;

// No frame runs here, so the trigger stays set until it is reset by hand; a step would let Empty
// to Slap use it up.
TEST_F(AnimatorTest, ParametersReadBackWhatWasSet) {
    animator->SetFloat("speed", 0.75f);
    animator->SetInteger("kind", 3);
    animator->SetBool("Carrying", true);
    animator->SetTrigger("slap");
    EXPECT_EQ(animator->GetFloat("speed"), 0.75f);
    EXPECT_EQ(animator->GetInteger("kind"), 3);
    EXPECT_TRUE(animator->GetBool("Carrying"));
    EXPECT_TRUE(animator->IsTriggerSet("slap"));
    animator->ResetTrigger("slap");
    EXPECT_FALSE(animator->IsTriggerSet("slap"));
}

// The warning is given once for each name and type asked for: two sets and a read of "sped" leave
// one line. The wrong calls change nothing, so "speed" keeps its 0.
TEST_F(AnimatorTest, UnknownOrMistypedParametersAreIgnoredWithOneWarningEach) {
    LogCapture capture;
    animator->SetFloat("sped", 1.0f);
    animator->SetFloat("sped", 2.0f);
    animator->SetBool("speed", true); // a float, not a bool
    EXPECT_EQ(animator->GetFloat("sped"), 0.0f);
    EXPECT_EQ(animator->GetFloat("speed"), 0.0f);
    EXPECT_EQ(capture.Count("Animator on \"Char\": no float parameter \"sped\""), 1);
    EXPECT_EQ(capture.Count("Animator on \"Char\": no bool parameter \"speed\""), 1);
}

// One row of the table: `set` prepares the parameters, and `state` is where the base layer must be
// one frame later. `name` becomes part of the test's name, so it may hold only letters and digits.
struct TransitionCase {
    const char* name;
    std::function<void(Animator&)> set;
    const char* state;
};

class Transitions : public AnimatorTest, public ::testing::WithParamInterface<TransitionCase> {};

// One frame is enough, because a transition whose conditions hold is taken in the very next step.
TEST_P(Transitions, FollowTheParameters) {
    GetParam().set(*animator);
    Frames(1);
    EXPECT_EQ(State(), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Transitions,
    ::testing::Values(
        TransitionCase{"NothingSetStaysIdle", [](Animator&) {}, "Idle"},
        TransitionCase{"FloatAboveRuns", [](Animator& a) { a.SetFloat("speed", 0.25f); }, "Run"},
        TransitionCase{"FloatAtTheThresholdDoesNot", [](Animator& a) { a.SetFloat("speed", 0.1f); },
                       "Idle"},
        TransitionCase{"BoolTrueCarries", [](Animator& a) { a.SetBool("Carrying", true); },
                       "Carry"},
        TransitionCase{"TriggerChops", [](Animator& a) { a.SetTrigger("getCocoa"); }, "Chop"},
        TransitionCase{"AnyStateComesFirst",
                       [](Animator& a) {
                           // Idle to Run and Any to Chop are both ready in the same step, and Chop
                           // must win.
                           a.SetFloat("speed", 1);
                           a.SetTrigger("getCocoa");
                       },
                       "Chop"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each way out of Idle has its opposite: 0.05 is below the 0.1 that started the run, and IfNot
// answers the bool.
TEST_F(AnimatorTest, FalseBoolAndLowFloatLeadBack) {
    animator->SetFloat("speed", 1);
    Frames(1);
    ASSERT_EQ(State(), "Run");
    animator->SetFloat("speed", 0.05f);
    Frames(1);
    EXPECT_EQ(State(), "Idle");

    animator->SetBool("Carrying", true);
    Frames(1);
    ASSERT_EQ(State(), "Carry");
    animator->SetBool("Carrying", false);
    Frames(1);
    EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, TriggerIsUsedUpByTheTransitionThatTakesIt) {
    animator->SetTrigger("getCocoa");
    Frames(1);
    EXPECT_EQ(State(), "Chop");
    EXPECT_FALSE(animator->IsTriggerSet("getCocoa"));
    // The step that takes the transition also moves the new clip on: 0.125 s of a 0.5 s clip is
    // 0.25.
    EXPECT_EQ(Time(), 0.25f) << "the chop started this step";
    // 0.25 + 3 * 0.25 = 1. Transitions are looked at before the clip moves, so the frame that
    // reaches the exit time still ends in Chop.
    Frames(3); // to the end of the clip
    EXPECT_EQ(State(), "Chop");
    EXPECT_EQ(Time(), 1.0f);
    Frames(1); // the next step's look at the exit time leads back
    EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, TriggerWaitsUntilAStateThatTestsItIsReached) {
    animator->SetInteger("kind", 2);
    Frames(1);
    ASSERT_EQ(State(1), "Wave");
    animator->SetTrigger("slap"); // Wave does not test it
    Frames(2);
    EXPECT_TRUE(animator->IsTriggerSet("slap"));
    // Wave has no transition out, so Play has to bring the layer back to Empty. With `kind` at 0,
    // Slap is then the only transition that can be taken.
    animator->SetInteger("kind", 0);
    animator->Play("Empty", 1);
    Frames(1);
    EXPECT_EQ(State(1), "Slap");
    EXPECT_FALSE(animator->IsTriggerSet("slap"));
}

TEST_F(AnimatorTest, EachNewTriggerRestartsTheChop) {
    animator->SetTrigger("getCocoa");
    Frames(2);
    ASSERT_EQ(Time(), 0.5f);
    // Any covers Chop itself as well, so the clip goes back to 0 and on to 0.25 in this step;
    // without the restart it would read 0.75.
    animator->SetTrigger("getCocoa");
    Frames(1);
    EXPECT_EQ(State(), "Chop");
    EXPECT_EQ(Time(), 0.25f);
}

TEST_F(AnimatorTest, AnyStateTransitionMayBeKeptFromRestartingItsOwnTarget) {
    json values = kCharacter;
    // Index 0 is the Any to Chop transition of the base layer. Moving it in the template would
    // make this edit hit another one.
    values["layers"][0]["transitions"][0]["canTransitionToSelf"] = false;
    animator->Load(values);
    animator->SetTrigger("getCocoa");
    Frames(2);
    animator->SetTrigger("getCocoa");
    Frames(1);
    // Three frames of 0.25 in one unbroken chop.
    EXPECT_EQ(Time(), 0.75f);
    EXPECT_TRUE(animator->IsTriggerSet("getCocoa")) << "not taken, so not used up";
}

// An unknown layer gives index -1 and weight 0, and setting its weight has no effect. The base
// layer states no weight and gets 1; a weight of 3 is cut to 1.
TEST_F(AnimatorTest, LayersAreFoundByNameAndCarryTheirWeights) {
    EXPECT_EQ(animator->layerCount(), 2);
    EXPECT_EQ(animator->GetLayerIndex("upper"), 1);
    EXPECT_EQ(animator->GetLayerIndex("lower"), -1);
    EXPECT_EQ(animator->GetLayerWeight("upper"), 0.0f) << "as the template has it";
    EXPECT_EQ(animator->GetLayerWeight(0), 1.0f);

    animator->SetLayerWeight("upper", 0.6f);
    EXPECT_EQ(animator->GetLayerWeight(1), 0.6f);
    animator->SetLayerWeight(1, 3.0f);
    EXPECT_EQ(animator->GetLayerWeight("upper"), 1.0f) << "clamped";
    animator->SetLayerWeight("lower", 0.5f);
    EXPECT_EQ(animator->GetLayerWeight("lower"), 0.0f);
}

TEST_F(AnimatorTest, PlayStartsAStateOverEvenWhenItIsPlaying) {
    Run();
    EXPECT_EQ(State(), "Run");
    Frames(3);
    ASSERT_EQ(Time(), 0.375f);
    // Naming the state already playing still starts it over, and the new time can be read at once,
    // before a frame has run.
    animator->Play("Run");
    EXPECT_EQ(Time(), 0.0f);

    animator->Play("Slap"); // found on the upper layer
    EXPECT_EQ(State(1), "Slap");
    animator->Play("Wave", 1, 0.5f);
    EXPECT_EQ(State(1), "Wave");
    EXPECT_EQ(Time(1), 0.5f);
}

TEST_F(AnimatorTest, PlayOfAMissingStateChangesNothingAndWarns) {
    LogCapture capture;
    animator->Play("Dance");
    // Chop does exist, but on layer 0; with a layer given, the search does not go on to the
    // others.
    animator->Play("Chop", 1);
    EXPECT_EQ(State(), "Idle");
    EXPECT_EQ(State(1), "Empty");
    EXPECT_TRUE(capture.Contains("Animator on \"Char\": no state \"Dance\""));
    EXPECT_TRUE(capture.Contains("Animator on \"Char\": no state \"Chop\" on layer 1"));
}

TEST_F(AnimatorTest, AStoppedAnimatorHoldsAStateWhereItIsPut) {
    // This is the animator's own playback rate, not the "speed" parameter, which Run still sets to
    // 1 to hold the state.
    animator->speed = 0;
    Run(0.3f);
    Frames(4);
    EXPECT_EQ(State(), "Run");
    EXPECT_FLOAT_EQ(Time(), 0.3f);
    // The jump from 0.3 to 0.6 goes over the Step event at 0.5. Events belong to playing time, not
    // to being placed.
    animator->Play("Run", 0, 0.6f); // the press follows its piece
    Frames(1);
    EXPECT_FLOAT_EQ(Time(), 0.6f);
    EXPECT_TRUE(journal.empty()) << "scrubbing past an event does not fire it";
}

TEST_F(AnimatorTest, ClipsRunOnScaledTime) {
    Run();
    // At scale 0 four frames add nothing; at scale 2 a single frame of 0.125 s counts as 0.25.
    engine.SetTimeScale(0);
    Frames(4);
    EXPECT_EQ(Time(), 0.0f);
    engine.SetTimeScale(2);
    Frames(1);
    EXPECT_EQ(Time(), 0.25f);
}

TEST_F(AnimatorTest, EventsFireOncePerPassInTimeOrder) {
    animator->SetTrigger("getCocoa");
    Frames(1); // chop 0 -> 0.25
    EXPECT_EQ(Take(), (Strings{"Swing"})) << "the start of a fresh clip counts";
    Frames(1); // 0.25 -> 0.5
    EXPECT_EQ(Take(), (Strings{"JudgeAttrackTree"}));
    Frames(2); // 0.5 -> 1 -> back to Idle
    EXPECT_EQ(Take(), (Strings{"Done"}));
    // The first of these leads back to Idle, which has no events.
    Frames(4);
    EXPECT_TRUE(Take().empty());
}

TEST_F(AnimatorTest, LoopingClipsFireOnEveryLoopAndLongFramesMissNone) {
    Run();
    // 26 * 0.125 = 3.25, which passes 0.5, 1.5 and 2.5.
    Frames(26); // 3.25 loops
    EXPECT_EQ(Take(), (Strings{"Step", "Step", "Step"}));
    Frames(1, 2.5f); // 3.25 -> 5.75: passes 3.5, 4.5 and 5.5
    EXPECT_EQ(Take(), (Strings{"Step", "Step", "Step"}));
}

TEST_F(AnimatorTest, AnEventLandingExactlyOnAFrameFiresOnce) {
    Run();
    Frames(4); // reaches 0.5 exactly
    EXPECT_EQ(Take(), (Strings{"Step"}));
    // This step starts at 0.5, and the start of a step does not count again.
    Frames(1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(AnimatorTest, EventsReachEveryActiveEnabledComponentInOrder) {
    auto* second = go->AddComponent<EventLog>();
    second->journal = &journal;
    second->label = "second:";
    auto* off = go->AddComponent<EventLog>();
    off->journal = &journal;
    off->label = "off:";
    off->SetEnabled(false);
    // One frame goes from 0.4 to 0.525 and so passes Step once. The fixture's own listener was
    // added first and has no label, so its entry comes first; the disabled one adds none.
    Run(0.4f);
    Frames(1);
    EXPECT_EQ(Take(), (Strings{"Step", "second:Step"}));
}

TEST_F(AnimatorTest, AHandlerThatSwitchesTheStateStopsTheOldClipsEvents) {
    // The half-second frame below covers the whole chop. Once the first handler has left that
    // state, the two events still due in the same frame must be dropped.
    log->also = [this](const std::string& name) {
        if (name == "Swing")
            animator->Play("Idle");
    };
    animator->SetTrigger("getCocoa");
    Frames(1, 0.5f); // would pass Swing, JudgeAttrackTree and Done
    EXPECT_EQ(Take(), (Strings{"Swing"}));
    EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, AHandlerThatDeactivatesTheObjectStopsItsEvents) {
    log->also = [this](const std::string&) { go->SetActive(false); };
    Run();
    // Three loops in one frame would pass Step three times, but the object is inactive after the
    // first.
    Frames(1, 3.0f);
    EXPECT_EQ(Take(), (Strings{"Step"}));
}

TEST_F(AnimatorTest, ReactivatedItStartsAfreshUnlessToldToKeepItsState) {
    animator->SetBool("Carrying", true);
    Frames(2);
    ASSERT_EQ(State(), "Carry");
    go->SetActive(false);
    Frames(2);
    // No frame runs before the checks, so the fresh start happens with the activation itself. It
    // takes the parameters back to their defaults too, not just the state.
    go->SetActive(true);
    EXPECT_EQ(State(), "Idle");
    EXPECT_FALSE(animator->GetBool("Carrying"));

    // With this set, both the state and the parameters outlast the time the object is inactive.
    animator->keepStateOnDisable = true;
    animator->SetBool("Carrying", true);
    Frames(2);
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(State(), "Carry");
    EXPECT_TRUE(animator->GetBool("Carrying"));
}

TEST_F(AnimatorTest, AnInactiveAnimatorDoesNotMove) {
    animator->Play("Run");
    // Only the component is switched off here; its object stays active while the frames pass.
    animator->SetEnabled(false);
    animator->keepStateOnDisable = true;
    Frames(3);
    animator->SetEnabled(true);
    EXPECT_EQ(Time(), 0.0f);
}

TEST_F(AnimatorTest, CurvesMoveTheObjectAlongTheClip) {
    json values = R"({"parameters": {"bools": {"IsCreate": false}},
      "layers": [{"name": "Base", "default": "Still",
        "states": [{"name": "Still"},
                   {"name": "Grow", "length": 1,
                    "curves": [{"path": "", "property": "localScale",
                                "keys": [[0, 0.1, 0.1, 0.1], [1, 1, 1, 1]]},
                               {"path": "top", "property": "localPosition",
                                "keys": [[0, 0, 0, 0], [0.5, 0, 2, 0]]}]}],
        "transitions": [{"from": "Still", "to": "Grow",
                         "conditions": [{"param": "IsCreate"}]}]}]})"_json;
    // Replaces the character's machine. An empty path in a curve means the animator's own object,
    // and "top" the child created next.
    animator->Load(values);
    GameObject* top = GameObject::Create("top", go);
    // Set by hand to a value that Still, having no curves, must leave alone.
    go->transform().SetLocalScale(glm::vec3(0.1f));
    Frames(2);
    EXPECT_EQ(go->transform().localScale(), glm::vec3(0.1f)) << "no curve in the still state";

    animator->SetBool("IsCreate", true);
    // The step that takes the transition already moves the clip, so four frames reach 0.5. The
    // scale is then half way from 0.1 to 1, which is 0.55, and "top" is at its last key, 2.
    Frames(4); // half way
    EXPECT_NEAR(go->transform().localScale().x, 0.55f, 1e-5);
    EXPECT_NEAR(top->transform().localPosition().y, 2.0f, 1e-5);
    // Twelve frames would be 1.5 clip lengths, but Grow does not loop and keeps its end values.
    Frames(8);
    EXPECT_NEAR(go->transform().localScale().y, 1.0f, 1e-5) << "held at the end of the clip";
}

// A curve's object is found by path once and kept; when the tree under the animator changes the
// curve finds whatever now stands at its path, never one that is gone.
TEST_F(AnimatorTest, CurvesFollowTheTreeWhenTheObjectAtTheirPathIsReplaced) {
    // Both keys hold y = 1, so a hand that the curve drives reads 1 at whatever time it is
    // checked.
    animator->Load(R"({"layers": [{"name": "Base", "states": [{"name": "Bob", "length": 1,
      "loop": true, "curves": [{"path": "arm/hand", "property": "localPosition",
                                "keys": [[0, 0, 1, 0], [1, 0, 1, 0]]}]}]}]})"_json);
    GameObject* arm = GameObject::Create("arm", go);
    GameObject* hand = GameObject::Create("hand", arm);
    Frames(1);
    EXPECT_EQ(hand->transform().localPosition().y, 1.0f);

    engine.Destroy(hand);
    GameObject* second = GameObject::Create("hand", arm);
    Frames(1); // the first hand is freed at the end of this frame
    EXPECT_EQ(second->transform().localPosition().y, 1.0f) << "the new object at the path";

    GameObject* elsewhere = GameObject::Create("elsewhere");
    // This hand stays alive, so it is not enough for the curve to notice destroyed objects; it
    // must also notice that one has left the path.
    second->SetParent(elsewhere, false);
    // Back to 0, so that a further write by the curve would show up as 1.
    second->transform().SetLocalPosition({});
    GameObject* third = GameObject::Create("hand", arm);
    Frames(2);
    EXPECT_EQ(second->transform().localPosition().y, 0.0f) << "moved away from the path";
    EXPECT_EQ(third->transform().localPosition().y, 1.0f);
}

TEST_F(AnimatorTest, DumpShowsEachLayersStateAndTime) {
    // No frame follows, because with the speed at 0 the next step would lead back to Idle.
    animator->Play("Run", 0, 0.25f);
    json out;
    animator->Dump(out);
    EXPECT_EQ(out["layers"][0]["state"], "Run");
    EXPECT_EQ(out["layers"][0]["normalizedTime"], 0.25f);
    EXPECT_EQ(out["layers"][1]["name"], "upper");
    EXPECT_EQ(out["parameters"]["Carrying"], false);
}

TEST_F(AnimatorTest, TheRegistryMakesAnimatorsFromTemplateValues) {
    RegisterEngineComponents();
    auto c = ComponentRegistry::Create("Animator");
    ASSERT_NE(c, nullptr);
    // The registry gives a bare component by its type name; it has its machine only after Load,
    // and needs no object for its state to be read.
    c->Load(kCharacter);
    EXPECT_EQ(static_cast<Animator*>(c.get())->GetCurrentAnimatorStateInfo(0).name, "Idle");
}

TEST_F(AnimatorTest, CopiesOfOneTemplateShareOneMachineAndStillRunApart) {
    RegisterEngineComponents();
    json node = {{"name", "walker"}, {"components", json::array({kCharacter})}};
    // A template node names the component's type beside its values, so the type is added to the
    // copy of the character's machine.
    node["components"][0]["type"] = "Animator";
    std::string error;
    auto t = Templates::Parse("walker", node.dump(), error);
    ASSERT_NE(t, nullptr) << error;
    auto* first = Templates::Instantiate(*t)->GetComponent<Animator>();
    auto* second = Templates::Instantiate(*t)->GetComponent<Animator>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(&first->controller(), &second->controller()) << "parsed once for both copies";
    // Only the parsed machine is common to both. Triggers, states and times belong to each copy,
    // so the second walker must stay in Idle.
    first->SetTrigger("getCocoa");
    Frames(1);
    EXPECT_EQ(first->GetCurrentAnimatorStateInfo(0).name, "Chop");
    EXPECT_EQ(second->GetCurrentAnimatorStateInfo(0).name, "Idle");
}

TEST_F(AnimatorTest, SharedValuesThatAreNoMachineAreRefusedEachTime) {
    // The same shared values are loaded twice, so a failed first attempt must leave nothing behind
    // that the second would accept.
    const auto bad = std::make_shared<const json>(
        json::parse(R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})"));
    Animator a;
    EXPECT_THROW(a.LoadShared(bad), std::exception);
    EXPECT_THROW(a.LoadShared(bad), std::exception) << "a refused machine is not kept";
}

struct BadMachine {
    const char* name;
    const char* values;
};

class BadMachines : public ::testing::TestWithParam<BadMachine> {};

// Keep each text valid JSON: a parse error is a std::exception too and would satisfy this check
// without Load being reached.
TEST_P(BadMachines, AreRefusedWhenLoaded) {
    Animator a;
    EXPECT_THROW(a.Load(json::parse(GetParam().values)), std::exception);
}

// Each row breaks one rule. Event times run from 0 to 1, so 1.5 is outside the clip; Equals does
// not fit a float; and a transition with neither a condition nor an exit time would be taken at
// every step. Only UnknownDefault names a default, so the other rows cannot be refused for that.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMachines,
    ::testing::Values(
        BadMachine{"ZeroLength", R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})"},
        BadMachine{"NegativeSpeed", R"({"layers": [{"states": [{"name": "A", "speed": -1}]}]})"},
        BadMachine{"EventOutsideTheClip",
                   R"({"layers": [{"states": [{"name": "A",
                        "events": [{"time": 1.5, "name": "x"}]}]}]})"},
        BadMachine{"UnknownDefault",
                   R"({"layers": [{"default": "B", "states": [{"name": "A"}]}]})"},
        BadMachine{"UnknownTarget", R"({"layers": [{"states": [{"name": "A"}],
                        "transitions": [{"from": "A", "to": "B", "exitTime": 1}]}]})"},
        BadMachine{"UnknownParameter", R"({"layers": [{"states": [{"name": "A"}],
                        "transitions": [{"from": "Any", "to": "A",
                                         "conditions": [{"param": "x"}]}]}]})"},
        BadMachine{"OpThatDoesNotFit", R"({"parameters": {"floats": {"f": 0}},
                        "layers": [{"states": [{"name": "A"}],
                        "transitions": [{"from": "Any", "to": "A",
                                         "conditions": [{"param": "f", "op": "Equals"}]}]}]})"},
        BadMachine{"TransitionTakenEveryStep",
                   R"({"layers": [{"states": [{"name": "A"}, {"name": "B"}],
                        "transitions": [{"from": "A", "to": "B"}]}]})"},
        BadMachine{"ParameterTwice",
                   R"({"parameters": {"floats": {"x": 0}, "bools": {"x": false}}})"},
        BadMachine{"StateTwice", R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
