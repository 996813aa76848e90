#include "support/TempAssets.h"

#include "game/core/GameBoot.h"
#include "game/core/RefData/D2TableMgr.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <filesystem>

// What the game's code looks up in its packaged assets. A template that lacks a child, a tag or
// a component listed here fails this test rather than a play session.

using engine::TemplateNode;
using engine::Templates;

namespace {

struct Need {
    std::string child; // "" for the root itself
    std::vector<std::string> components;
    std::string tag = "";
};

struct Contract {
    std::string path;
    std::vector<Need> needs;
};

const std::vector<Contract>& Contracts() {
    static const std::vector<Contract> contracts = {
        {"Scene/Main",
         {{"Launch", {"Launch"}},
          {"AdsManager", {"AdsManager"}},
          {"UIRoot", {"UIRootTwoD"}},
          {"UIRoot/Normal", {"Canvas"}},
          {"UIRoot/Modal", {"Canvas"}},
          {"UIRoot/Tips", {"Canvas"}},
          {"UIRoot/System", {"Canvas"}}}},
        {"ui/Win_BattleWindow",
         {{"", {"WindowInfo", "BattleWindow", "RectTransform"}},
          {"imgCtrl", {"EventTrigger", "Image", "RectTransform"}},
          {"MouseControl", {"RectTransform"}},
          {"SourceRoot", {"RectTransform"}}}},
        {"ui/Win_LoadingWindow", {{"", {"WindowInfo", "LoadingWindow", "RectTransform"}}}},
        {"Prefab/ui/WindowMask", {{"", {"RectTransform", "Image"}}}},
        {"Prefab/MainRoad/BG", {{"", {}}}},
        {"Prefab/MainRoad/floor", {{"CustomerPosStart", {}}, {"CustomerPosEnd", {}}}},
        {"Prefab/MainRoad/door", {{"", {}}}},
        {"Prefab/Player/Char",
         {{"", {"CharacterController", "Animator", "PlayerControl"}, "Player"},
          {"AttrackPos", {"AttrackControl", "BoxCollider"}, "Attrack"},
          {"GuideArrowRoot", {}},
          {"BoxSum/woodBacket", {"WoodBacketControl"}},
          {"BoxSum/woodBacket/cocoa", {}},
          {"BoxSum/ChocolateSum", {}},
          {"Armature/mixamorig:Hips/mixamorig:Spine/mixamorig:Spine1/mixamorig:Spine2/"
           "mixamorig:RightShoulder/"
           "mixamorig:RightArm/mixamorig:RightForeArm/mixamorig:RightHand/axe",
           {}}}},
        {"Prefab/Player/camPos", {{"", {"Camera"}}}},
        {"Prefab/garden/woodBacket", {{"", {"WoodBacketControl"}}, {"cocoa", {}}}},
        {"Prefab/garden/cocoa", {{"", {"MeshRenderer"}}}},
        {"Prefab/ui/WindowClose", {{"", {"RectTransform", "Button", "Image"}}}},
    };
    return contracts;
}

struct TemplateContractTest : ::testing::Test {
    engine::LogCapture log;
    std::filesystem::path previous = engine::Resources::Root();
    TemplateContractTest() {
        game::RegisterGameComponents();
        engine::Resources::SetRoot(testing_support::GameAssets());
        engine::Templates::ClearCache();
    }
    ~TemplateContractTest() override {
        engine::Resources::SetRoot(previous);
        engine::Templates::ClearCache();
    }
};

} // namespace

TEST_F(TemplateContractTest, EveryPackagedTemplateLoads) {
    int checked = 0;
    for (const char* folder : {"Prefab", "ui", "Scene"}) {
        for (auto& e : std::filesystem::recursive_directory_iterator(testing_support::GameAssets() /
                                                                     folder)) {
            if (e.path().extension() != ".json")
                continue;
            auto rel = std::filesystem::relative(e.path(), testing_support::GameAssets())
                           .replace_extension("");
            EXPECT_NE(Templates::Load(rel.generic_string()), nullptr) << rel;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    for (auto& line : log.Lines())
        ADD_FAILURE() << line.text;
}

TEST_F(TemplateContractTest, TemplatesCarryWhatTheCodeLooksUp) {
    for (const Contract& c : Contracts()) {
        const engine::Template* t = Templates::Load(c.path);
        ASSERT_NE(t, nullptr) << c.path;
        for (const Need& need : c.needs) {
            const TemplateNode* node = need.child.empty() ? &t->root : t->root.Find(need.child);
            ASSERT_NE(node, nullptr) << c.path << " lacks child " << need.child;
            for (const std::string& type : need.components)
                EXPECT_NE(node->FindComponent(type), nullptr)
                    << c.path << "/" << need.child << " lacks " << type;
            if (!need.tag.empty()) {
                EXPECT_EQ(node->tag, need.tag) << c.path << "/" << need.child;
            }
        }
    }
}

TEST_F(TemplateContractTest, StateWindowsAreStoredActiveInAGroupTheStateSwitchCloses) {
    for (const char* path : {"ui/Win_BattleWindow", "ui/Win_LoadingWindow"}) {
        const engine::Template* t = Templates::Load(path);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->root.active)
            << path << " must be active so its controls are found at creation";
        const auto* info = t->root.FindComponent("WindowInfo");
        ASSERT_NE(info, nullptr);
        const int group = info->values.value("group", 0);
        EXPECT_GE(group, 0) << path;
        EXPECT_LE(group, 4) << path;
    }
}

TEST_F(TemplateContractTest, HudHasJoystickAndSevenCountersInOrder) {
    const engine::Template* t = Templates::Load("ui/Win_BattleWindow");
    ASSERT_NE(t, nullptr);
    const TemplateNode* mouse = t->root.Find("MouseControl");
    ASSERT_NE(mouse, nullptr);
    ASSERT_FALSE(mouse->children.empty()) << "the joystick base is MouseControl's first child";
    ASSERT_FALSE(mouse->children[0].children.empty()) << "the knob is the base's first child";
    const TemplateNode* counters = t->root.Find("SourceRoot");
    ASSERT_NE(counters, nullptr);
    ASSERT_EQ(counters->children.size(), 7u) << "gold, cocoa, then chocolate of kinds 1 to 5";
    for (auto& counter : counters->children) {
        const TemplateNode* num = counter.Find("num");
        ASSERT_NE(num, nullptr) << counter.name;
        EXPECT_NE(num->FindComponent("Text"), nullptr) << counter.name;
    }
}

TEST_F(TemplateContractTest, CharacterAndCratesHoldWhatTheCarryStackCounts) {
    const engine::Template* chr = Templates::Load("Prefab/Player/Char");
    ASSERT_NE(chr, nullptr);
    EXPECT_EQ(chr->root.layer, 3);
    const TemplateNode* slots = chr->root.Find("BoxSum/ChocolateSum");
    ASSERT_NE(slots, nullptr);
    ASSERT_EQ(slots->children.size(), 5u) << "the stack always has five slots";
    for (auto& slot : slots->children) {
        EXPECT_NE(slot.FindComponent("ChocolateEndControl"), nullptr) << slot.name;
        EXPECT_GE(slot.children.size(), 12u)
            << slot.name << " needs a look for every code up to 11";
    }
    EXPECT_EQ(chr->root.Find("BoxSum/woodBacket")->children.front().name, "cocoa")
        << "the crate's first child holds its pieces";
    for (const char* crate : {"Prefab/Player/Char", "Prefab/garden/woodBacket"}) {
        const engine::Template* t = Templates::Load(crate);
        const TemplateNode* pieces = t->root.Find(
            std::string(crate).find("Char") != std::string::npos ? "BoxSum/woodBacket/cocoa"
                                                                 : "cocoa");
        ASSERT_NE(pieces, nullptr) << crate;
        EXPECT_GE(pieces->children.size(), 10u) << crate << " shows up to ten pieces";
    }
    const auto* animator = chr->root.FindComponent("Animator");
    const std::string values = animator->values.dump();
    for (const char* needed : {"\"speed\"", "\"Carrying\"", "\"getCocoa\"", "\"slap\"", "\"upper\"",
                               "\"JudgeAttrackTree\""})
        EXPECT_NE(values.find(needed), std::string::npos)
            << "the character's animator lacks " << needed;
}

TEST_F(TemplateContractTest, ShopTableAndPublisherSettingsAreShipped) {
    auto shop = engine::Resources::LoadText("refdata/shop");
    ASSERT_TRUE(shop);
    const auto table = game::D2TableMgr::LoadTableByText("shop", shop->text, 2, 3);
    EXPECT_GT(table.size(), 0u);
    EXPECT_NE(engine::Resources::LoadSettings("SDKBundle/Settings"), nullptr);
    EXPECT_TRUE(engine::Resources::LoadSettings("SDKBundle/Settings")->is_object());
}
