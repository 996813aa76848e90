#include "support/TempAssets.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace engine;

namespace {

struct Probe : Component {
    int value = 0;
    std::string childSeenAtAwake;
    void Load(const nlohmann::json& v) override {
        if (v.contains("value") && !v["value"].is_number_integer())
            throw std::runtime_error("value must be a whole number");
        value = v.value("value", value);
    }
    void Awake() override {
        if (auto* c = gameObject()->Find("child"))
            childSeenAtAwake = c->name;
    }
};

struct TemplateTest : ::testing::Test {
    Engine engine;
    testing_support::TempAssets assets;
    LogCapture log;
    TemplateTest() { ComponentRegistry::Register<Probe>("Probe"); }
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
    EXPECT_EQ(go->transform().localPosition, glm::vec3(1, 2, 3));
    EXPECT_FALSE(go->Find("child")->activeSelf());
}

TEST_F(TemplateTest, BrokenTemplatesAreReportedWithFileAndReasonAndCountAsMissing) {
    struct Case {
        const char* name;
        const char* text;
        const char* expectInError;
    } cases[] = {
        {"malformed", R"({"name": "x", "children": [)", "byte"},
        {"unknownType", R"({"name": "x", "components": [{"type": "NoSuchThing"}]})", "NoSuchThing"},
        {"badValue", R"({"name": "x", "components": [{"type": "Probe", "value": "seven"}]})",
         "Probe"},
        {"badVector", R"({"name": "x", "position": [1, 2]})", "position"},
    };
    for (auto& c : cases) {
        log.Clear();
        assets.Write(std::string("Prefab/Bad/") + c.name + ".json", c.text);
        EXPECT_EQ(Templates::Load(std::string("Prefab/Bad/") + c.name), nullptr) << c.name;
        auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].level, Log::Level::Error);
        EXPECT_NE(lines[0].text.find(std::string(c.name) + ".json"), std::string::npos)
            << lines[0].text;
        EXPECT_NE(lines[0].text.find(c.expectInError), std::string::npos) << lines[0].text;
    }
    log.Clear();
    EXPECT_EQ(Templates::Load("Prefab/Bad/absent"), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << "a missing file is the caller's to report";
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
    EXPECT_EQ(gold->FindComponent("Probe")->values["value"], 50);
    EXPECT_NE(t->root.Find("gold/num"), nullptr);
    EXPECT_NE(t->root.Find("gold/icon"), nullptr);

    assets.Write("Prefab/ui/Loop.json",
                 R"({"name": "Loop", "children": [{"include": "Prefab/ui/Loop"}]})");
    EXPECT_EQ(Templates::Load("Prefab/ui/Loop"), nullptr);
}

TEST_F(TemplateTest, ResourcePathsCannotLeaveTheRoot) {
    EXPECT_FALSE(Resources::FileFor("../secret", ".json"));
    EXPECT_FALSE(Resources::FileFor("/etc/passwd", ".txt"));
    EXPECT_FALSE(Resources::FileFor("Prefab/../../x", ".json"));
    EXPECT_TRUE(Resources::FileFor("Prefab/MainRoad/BG", ".json"));
}
