/*
 * Checks how JSON templates are read, refused, combined through includes and turned into game
 * objects. Tests write small files into a temporary asset folder, load them by a path without the
 * .json ending, and then inspect the returned template, the objects copied from it, or the
 * captured log lines. The fixture registers the component types first, since loading checks keys,
 * values and required children against what was registered. Faults are compared down to line and
 * column, so the spacing inside the JSON texts matters.
 */
#include "support/TempAssets.h"

#include "engine/assets/AssetError.h"
#include "engine/assets/AssetFiles.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace engine;

namespace {

// Keeps the number it was given and the name of the child it found on waking, so that tests can
// read both back from a copied object.
struct Probe : Component {
    int value = 0;
    std::string childSeenAtAwake;
    void Load(const nlohmann::json& v) override {
        // The type is checked by hand because nlohmann would convert a fraction such as 1.5 to 1
        // without complaint. The thrown text ends up in the error line, where the badValue case
        // below expects it.
        if (v.contains("value") && !v["value"].is_number_integer())
            throw std::runtime_error("value must be a whole number");
        // An absent key leaves the value as it was, 0 on a fresh Probe.
        value = v.value("value", value);
    }
    // Depends on the children being created before Awake runs; in the other order the string would
    // stay empty.
    void Awake() override {
        if (auto* c = gameObject()->Find("child"))
            childSeenAtAwake = c->name;
    }
};

// Members are built in this order and destroyed in reverse, so the engine exists before the asset
// folder and the log capture and outlasts both. gtest makes a new fixture for each test, so the
// registrations run again each time.
struct TemplateTest : ::testing::Test {
    Engine engine;
    testing_support::TempAssets assets;
    LogCapture log;
    TemplateTest() {
        RegisterEngineComponents(); // the camera's own ranges are under test too
        // Three names share one class, so the same code is loaded under different rules: Probe
        // takes one key, Keyed also demands a child called needed, and Bare takes no key at all.
        ComponentRegistry::Register<Probe>("Probe", {"value"});
        ComponentRegistry::Register<Probe>("Keyed", {"value"}, {"needed"});
        ComponentRegistry::Register<Probe>("Bare", {});
    }
};

} // namespace

TEST_F(TemplateTest, CopyKeepsValuesPlacementAndWholeHierarchyAtWake) {
    assets.Write("Prefab/T/thing.json", R"({
        "name": "thing", "tag": "Player", "layer": 3, "position": [1, 2, 3], "euler": [0, 90, 0],
        "components": [{"type": "Probe", "value": 7}],
        "children": [{"name": "child", "active": false}]
    })");
    const Template* t = Templates::Load("Prefab/T/thing");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Templates::Load("Prefab/T/thing"), t) << "parsed once and cached";
    GameObject* go = Templates::Instantiate(*t);
    auto* probe = go->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->value, 7);
    EXPECT_EQ(probe->childSeenAtAwake, "child") << "Awake runs once the whole copy exists";
    EXPECT_EQ(go->tag, "Player");
    EXPECT_EQ(go->layer, 3);
    EXPECT_EQ(go->transform().localPosition(), glm::vec3(1, 2, 3));
    // Find has to return the child even though it is inactive, otherwise this line would
    // dereference null.
    EXPECT_FALSE(go->Find("child")->activeSelf());
}

// Every fault of a template is one error line naming the file, the line and column, and what
// was expected; the template then counts as missing and nothing aborts.
TEST_F(TemplateTest, BrokenTemplatesAreReportedWithFilePositionAndWhatWasExpected) {
    struct Case {
        const char* name;
        const char* text;
        const char* position; // ":line:column: " after the file name
        const char* reason;
    } cases[] = {
        {"malformed", "{\"name\": \"x\",\n \"children\": [", ":2:15: ", "unexpected end of input"},
        {"empty", "  \n", ": ", "the file is empty"},
        {"hugeNumber", "{\"name\": \"x\", \"position\": [1e999, 0, 0]}",
         ":1:28: ", "expected a number a double can hold, found 1e999"},
        {"misspeltKey", "{\"name\": \"x\",\n  \"childern\": []}", ":2:3: ",
         "at /childern: unknown key \"childern\" (did you mean \"children\"?); a node takes"},
        {"hugeLayer", "{\"name\": \"x\", \"layer\": 99999999999999999999999}",
         ":1:24: ", "at /layer: expected a whole number from 0 to 31, found 1e+23"},
        {"layerAsText", "{\"layer\": \"3\"}", ":1:11: ", "at /layer: expected a whole number"},
        {"floatBeyondFloats", "{\"children\": [{\"scale\": [1, 1e39, 1]}]}", ":1:29: ",
         "at /children/0/scale/1: expected [x, y, z], three numbers from -1e+09 to 1e+09, found "
         "1e+39"},
        {"shortVector", "{\"name\": \"x\", \"position\": [1, 2]}",
         ":1:27: ", "at /position: expected [x, y, z]"},
        {"nodeNotObject", "{\"children\": [3]}",
         ":1:15: ", "at /children/0: expected a node (a JSON object), found 3"},
        {"unknownType", "{\"name\": \"x\", \"components\": [{\"type\": \"NoSuchThing\"}]}",
         ":1:39: ", "at /components/0/type: unknown component type \"NoSuchThing\""},
        {"typeless", "{\"components\": [{\"value\": 1}]}",
         ":1:17: ", "at /components/0: a component needs its \"type\""},
        {"badValue", "{\"components\": [{\"type\": \"Probe\",\n \"value\": \"seven\"}]}",
         ":2:11: ", "at /components/0/value: component \"Probe\" refused its values: value must"},
        {"wildValue", "{\"components\": [{\"type\": \"Probe\", \"value\": 1e20}]}", ":1:44: ",
         "at /components/0/value: expected a number from -1000000000 to 1000000000, found 1e+20"},
        {"undeclaredKey",
         "{\"components\": [{\"type\": \"Keyed\", \"vlaue\": 1}],\n"
         " \"children\": [{\"name\": \"needed\"}]}",
         ":1:35: ",
         "at /components/0/vlaue: unknown key \"vlaue\" (did you mean \"value\"?); component "
         "\"Keyed\" takes value"},
        {"requiredChildMissing", "{\"components\": [{\"type\": \"Keyed\"}], \"children\": []}",
         ":1:1: ", "component \"Keyed\" needs the child \"needed\", which this node lacks"},
        {"valuesWithoutInclude", "{\"componentValues\": {\"Probe\": {}}}",
         ":1:2: ", "at /componentValues: componentValues change an included template's components"},
        {"duplicateKey", "{\"name\": \"x\",\n  \"layer\": 1, \"layer\": 2}",
         ":2:15: ", "at /layer: the key \"layer\" is given twice in one object"},
        {"duplicateValueKey",
         "{\"children\": [{}, {\"components\": [{\"type\": \"Probe\", \"value\": 1,\n"
         "\"value\": 2}]}]}",
         ":2:1: ", "at /children/1/components/0/value: the key \"value\" is given twice"},
        {"cameraSeeingNothing", "{\"components\": [{\"type\": \"Camera\", \"fieldOfView\": 0}]}",
         ":1:51: ",
         "at /components/0/fieldOfView: component \"Camera\" refused its values: "
         "expected a number from 1 to 179, found 0"},
        {"cameraInsideOut", "{\"components\": [{\"type\": \"Camera\", \"fieldOfView\": -100000}]}",
         ":1:51: ", "expected a number from 1 to 179, found -100000"},
        {"trueForANumber", "{\"components\": [{\"type\": \"Camera\", \"near\": true}]}", ":1:44: ",
         "at /components/0/near: component \"Camera\" refused its values: expected a "
         "number from 0.001 to 100, found true"},
        {"trueInAColour",
         "{\"components\": [{\"type\": \"Camera\", \"background\": [1, true, 1]}]}", ":1:50: ",
         "at /components/0/background: component \"Camera\" refused its values: "
         "\"background\" needs 4 numbers, found true"},
        {"farBeforeNear", "{\"components\": [{\"type\": \"Camera\", \"near\": 10, \"far\": 5}]}",
         ":1:", "expected \"far\" beyond \"near\""},
        {"walkerGoingBackwards", "{\"components\": [{\"type\": \"NavMeshAgent\", \"speed\": -3}]}",
         ":1:",
         "at /components/0/speed: component \"NavMeshAgent\" refused its values: expected a "
         "number from 0 to 100, found -3"},
        {"burstOfTrue", "{\"components\": [{\"type\": \"ParticleSystem\", \"burstCount\": true}]}",
         ":1:",
         "at /components/0/burstCount: component \"ParticleSystem\" refused its values: expected "
         "a whole number from 0 to 10000, found true"},
        {"shadowDarkerThanBlack", "{\"components\": [{\"type\": \"BlobShadow\", \"strength\": 2}]}",
         ":1:",
         "at /components/0/strength: component \"BlobShadow\" refused its values: expected a "
         "number from 0 to 1, found 2"},
        {"anchorsCrossed",
         "{\"components\": [{\"type\": \"RectTransform\", \"anchorMin\": [0.8, 0],\n"
         "\"anchorMax\": [0.2, 1]}]}",
         ":2:14: ", "component \"RectTransform\" refused its values: \"anchorMin\" and "},
        {"seeThroughCanvas", "{\"components\": [{\"type\": \"CanvasGroup\", \"alpha\": -0.5}]}",
         ":1:", "expected a number from 0 to 1, found -0.5"},
        {"deep",
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
         ":1:129: ", "nest deeper than 128 levels"},
    };
    // In the deep case the fault falls on the 129th bracket, the first one beyond the limit of 128
    // levels.
    for (auto& c : cases) {
        // Both records carry over between cases; uncleared, the line count would include earlier
        // faults and First() could return one of them.
        log.Clear();
        AssetErrors::Clear();
        assets.Write(std::string("Prefab/Bad/") + c.name + ".json", c.text);
        EXPECT_EQ(Templates::Load(std::string("Prefab/Bad/") + c.name), nullptr) << c.name;
        auto lines = log.Lines();
        // An ASSERT, as lines[0] is read next. Exactly one line also means that a fault brings no
        // follow-up complaints.
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].level, Log::Level::Error);
        const std::string file = (assets.dir() / "Prefab/Bad" / c.name).string() + ".json";
        // rfind with start 0 can match at the beginning alone, so this is a prefix test: the line
        // must open with the file and the position.
        EXPECT_EQ(lines[0].text.rfind(file + c.position, 0), 0u) << lines[0].text;
        EXPECT_NE(lines[0].text.find(c.reason), std::string::npos) << lines[0].text;
        ASSERT_NE(AssetErrors::First(), nullptr) << c.name;
        EXPECT_EQ(AssetErrors::First()->Text(), lines[0].text) << "kept for the exit message";
    }
    // A template that is not on disk gives null like a broken one, but logs nothing, so null alone
    // does not tell the two apart.
    log.Clear();
    EXPECT_EQ(Templates::Load("Prefab/Bad/absent"), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << "a missing file is the caller's to report";
}

// A file far larger than any asset is refused by its size, before any of it is read.
TEST_F(TemplateTest, AFileFarLargerThanAnyAssetIsRefusedUnread) {
    // Valid JSON once closed below, so nothing but its size can cause the refusal: 22 characters
    // of opening, the full limit in letters and 2 to close make it 24 bytes too long.
    std::string huge = "{\"name\": \"x\", \"tag\": \"";
    huge.append(kAssetFileLimit, 'a');
    assets.Write("Prefab/Bad/huge.json", huge + "\"}");
    EXPECT_EQ(Templates::Load("Prefab/Bad/huge"), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("larger than 8 MB"), std::string::npos)
        << log.Lines()[0].text;
    // 9 characters before the letters and 2 after them, with 20 taken off, give a file 9 bytes
    // under the limit.
    assets.Write("Prefab/Bad/big.json",
                 "{\"tag\": \"" + std::string(kAssetFileLimit - 20, 'a') + "\"}");
    EXPECT_NE(Templates::Load("Prefab/Bad/big"), nullptr) << "one within the limit is read";
}

// The fault of an included template is reported in its own file, where the includer reached it
// from following; the includer counts as missing too.
TEST_F(TemplateTest, BrokenIncludeIsReportedInTheIncludedFile) {
    assets.Write("Prefab/garden/crate.json", "{\"name\": \"crate\",\n \"layer\": 1e999}");
    assets.Write(
        "Prefab/Player/Hero.json",
        "{\"name\": \"Hero\", \"children\": [\n  {\"include\": \"Prefab/garden/crate\"}]}");
    assets.Write("Prefab/Player/Lost.json", "{\"children\": [{\"include\": \"Prefab/no/such\"}]}");
    EXPECT_EQ(Templates::Load("Prefab/Player/Hero"), nullptr);
    // Two templates fail here, yet one line is logged: the includer's position is added to the
    // fault instead of being reported separately.
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string crate = (assets.dir() / "Prefab/garden/crate.json").string();
    const std::string hero = (assets.dir() / "Prefab/Player/Hero.json").string();
    EXPECT_EQ(log.Lines()[0].text,
              crate + ":2:11: expected a number a double can hold, found 1e999; included from " +
                  hero + ":2:15");

    // An include that is not on disk has no text to point into, so the fault is placed in the
    // includer, at the include's value. Loading an absent path directly logs nothing.
    log.Clear();
    EXPECT_EQ(Templates::Load("Prefab/Player/Lost"), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("Lost.json:1:27: at /children/0/include: expected the "
                                       "path of a template, but " +
                                       (assets.dir() / "Prefab/no/such.json").string() +
                                       " is missing"),
              std::string::npos)
        << log.Lines()[0].text;
}

// A type can't be registered without saying which keys it takes, by its class or by a factory.
template <class T>
concept RegistersWithoutKeys = requires {
    ComponentRegistry::Register<T>(std::string());
};
// The positive twin of the check above. Without it, a change to Register that broke both forms
// would leave the negative check passing for the wrong reason.
template <class T>
concept RegistersWithKeys = requires {
    ComponentRegistry::Register<T>(std::string(), std::vector<std::string>());
};
template <class F>
concept RegistersAFactoryWithoutKeys = requires(F make) {
    // Nothing is called here: a requires expression asks whether the call would compile.
    ComponentRegistry::Register(std::string(), make);
};
// Evaluated during compilation, so giving the key list a default argument would stop the build
// rather than fail a test.
static_assert(!RegistersWithoutKeys<Probe> && RegistersWithKeys<Probe>);
static_assert(!RegistersAFactoryWithoutKeys<ComponentRegistry::Factory>);

// Every type is registered with its keys and takes only those, in its own values and in the
// values an including template changes; a type that declared none takes no values at all.
TEST_F(TemplateTest, EveryTypeTakesOnlyTheKeysItDeclares) {
    // The child needed has a child of its own that no type asked for: required children are a
    // minimum, and further nodes are allowed.
    assets.Write("Prefab/T/keyed.json", R"({"components": [{"type": "Keyed", "value": 3}],
        "children": [{"name": "needed", "children": [{"name": "first"}]}]})");
    ASSERT_NE(Templates::Load("Prefab/T/keyed"), nullptr);
    EXPECT_TRUE(log.Lines().empty());

    // Sound by itself and reached through the include of the over case, so the fault there comes
    // from the key in componentValues.
    assets.Write("Prefab/T/base.json", R"({"components": [{"type": "Keyed"}],
        "children": [{"name": "needed"}]})");
    struct Case {
        const char* name;
        const char* text;
        // Matched as a prefix, starting with the position. A suggestion is expected for valeu,
        // which is close to value, but not for anything, which resembles no key, nor for a type
        // that takes no keys.
        const char* error; // after the file name
    } cases[] = {
        {"extra", R"({"components": [{"type": "Probe", "value": 2, "anything": [1, "x"]}]})",
         ":1:47: at /components/0/anything: unknown key \"anything\"; component \"Probe\" takes "
         "value"},
        {"bare", R"({"components": [{"type": "Bare", "vaule": 1}]})",
         ":1:34: at /components/0/vaule: unknown key \"vaule\"; component \"Bare\" takes no keys"},
        {"over", R"({"include": "Prefab/T/base", "componentValues": {"Keyed": {"valeu": 1}}})",
         ":1:60: at /componentValues/Keyed/valeu: unknown key \"valeu\" (did you mean "
         "\"value\"?)"},
    };
    for (const Case& c : cases) {
        log.Clear();
        assets.Write(std::string("Prefab/T/") + c.name + ".json", c.text);
        EXPECT_EQ(Templates::Load(std::string("Prefab/T/") + c.name), nullptr) << c.name;
        ASSERT_EQ(log.Lines().size(), 1u) << c.name;
        const std::string file = (assets.dir() / "Prefab/T" / c.name).string() + ".json";
        EXPECT_EQ(log.Lines()[0].text.rfind(file + c.error, 0), 0u) << log.Lines()[0].text;
    }
}

TEST_F(TemplateTest, RequiredChildPathsMayNameTheFirstChildWithAStar) {
    // Each star accepts a child whatever its name. The path therefore asks for base, a child below
    // it and one below that: base, ring, knob passes, while base, ring is one level short.
    ComponentRegistry::Register<Probe>("Joystick", {}, {"base/*/*"});
    struct Case {
        const char* children;
        bool loads;
    } cases[] = {
        {R"([{"name": "base", "children": [{"name": "ring", "children": [{"name": "knob"}]}]}])",
         true},
        {R"([{"name": "base", "children": [{"name": "ring"}]}])", false},
        {R"([{"name": "base"}])", false},
        {R"([])", false},
    };
    // Each case gets a path of its own, j0 to j3. Load answers a known path from its cache, so a
    // shared path would hand the first case's template to the rest.
    int n = 0;
    for (auto& c : cases) {
        const std::string path = "Prefab/J/j" + std::to_string(n++);
        assets.Write(path + ".json",
                     std::string(R"({"components": [{"type": "Joystick"}], "children": )") +
                         c.children + "}");
        EXPECT_EQ(Templates::Load(path) != nullptr, c.loads) << c.children;
    }
}

TEST_F(TemplateTest, IncludeStartsFromAnotherTemplateAndOverrides) {
    assets.Write("Prefab/ui/Counter.json", R"({
        "name": "Counter", "position": [0, 0, 0],
        "components": [{"type": "Probe", "value": 1}],
        "children": [{"name": "num"}]
    })");
    assets.Write("Prefab/ui/Row.json", R"({
        "name": "Row",
        "children": [
            {"include": "Prefab/ui/Counter", "name": "gold", "position": [5, 0, 0],
             "componentValues": {"Probe": {"value": 50}}, "children": [{"name": "icon"}]}
        ]
    })");
    const Template* t = Templates::Load("Prefab/ui/Row");
    ASSERT_NE(t, nullptr);
    const TemplateNode* gold = t->root.Find("gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->position.x, 5.0f);
    // The 50 from componentValues replaces the included file's 1 in the template itself, before
    // any object is made.
    EXPECT_EQ((*gold->FindComponent("Probe")->values)["value"], 50);
    // Children of both sides survive: num comes from the included file, and icon is added by the
    // including node rather than replacing the list.
    EXPECT_NE(t->root.Find("gold/num"), nullptr);
    EXPECT_NE(t->root.Find("gold/icon"), nullptr);

    // Includes itself. The loader must give up with null here, or it would recurse without end.
    assets.Write("Prefab/ui/Loop.json",
                 R"({"name": "Loop", "children": [{"include": "Prefab/ui/Loop"}]})");
    EXPECT_EQ(Templates::Load("Prefab/ui/Loop"), nullptr);
}

TEST_F(TemplateTest, ResourcePathsCannotLeaveTheRoot) {
    EXPECT_FALSE(Resources::FileFor("../secret", ".json"));
    EXPECT_FALSE(Resources::FileFor("/etc/passwd", ".txt"));
    // One step into Prefab and two out again end above the root, so looking just at how a path
    // begins would not be enough.
    EXPECT_FALSE(Resources::FileFor("Prefab/../../x", ".json"));
    // The test writes no file here, so this concerns the form of the path and not whether
    // something exists there.
    EXPECT_TRUE(Resources::FileFor("Prefab/MainRoad/BG", ".json"));
}
