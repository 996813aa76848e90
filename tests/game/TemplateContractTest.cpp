/*
 * Checks the packaged templates, tables and settings against what the game's code expects to find
 * in them. Most tests read a template as stored data, through Templates::Load and its tree of
 * nodes, without running anything. A table of contracts covers plain lookups by path, component,
 * tag and child count, while separate tests cover order, hidden parts, numbers in labels and
 * animator names. Where world positions and directions matter, a template is instantiated in a
 * scene and measured there.
 */
#include "support/TemplateContract.h"

#include "game/boot/GameBoot.h"
#include "game/core/RefData/D2TableMgr.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/render/Renderables.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

// What the game's code looks up in its packaged assets. A template that lacks a child, a tag or
// a component listed here fails this test rather than a play session.

using engine::TemplateNode;
using engine::Templates;
using testing_support::Contract;
using testing_support::Need;

namespace {

// The hand that holds the axe, as the carry logic looks it up.
const char* const kAxePath =
    "Armature/mixamorig:Hips/mixamorig:Spine/mixamorig:Spine1/mixamorig:Spine2/"
    "mixamorig:RightShoulder/mixamorig:RightArm/mixamorig:RightForeArm/mixamorig:RightHand/axe";

// Each entry names a template and then its needs: a child path, where "" is the template's root,
// and the components wanted on it. Needs that also ask for a tag, a layer or a number of children
// are written with named fields. minChildren is a lower limit and childCount an exact number. When
// code starts to look up another part, its path belongs here. The list is built on the first call
// and shared afterwards, so callers get a reference that stays valid.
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
        {"Prefab/MainRoad/door", {{"", {}}}},
        // The coin that flies into a pad: only its look, the code moves and recycles it.
        {"Prefab/MainRoad/money", {{.child = "coin", .components = {"MeshRenderer"}}}},
        {"Prefab/Player/camPos", {{"Camera", {"Camera"}}}},
        {"Prefab/garden/woodBacket", {{"", {"WoodBacketControl"}}, {"cocoa", {}}}},
        {"Prefab/garden/cocoa", {{""}}},
        {"Prefab/ui/WindowClose", {{"", {"RectTransform", "Button", "Image"}}}},
        // The character: its body and chopping trigger are told apart by tag on layer 3; the
        // carry stack always visits five chocolate slots.
        {"Prefab/Player/Char",
         {{.child = "",
           .components = {"CharacterController", "Animator", "PlayerControl"},
           .tag = "Player",
           .layer = 3},
          {.child = "AttrackPos",
           .components = {"AttrackControl", "BoxCollider"},
           .tag = "Attrack",
           .layer = 3},
          {.child = "GuideArrowRoot"},
          {.child = "BoxSum/woodBacket", .components = {"WoodBacketControl"}},
          {.child = "BoxSum/woodBacket/cocoa", .minChildren = 10},
          {.child = "BoxSum/ChocolateSum", .childCount = 5},
          {.child = kAxePath}}},
        // The HUD's tips remove themselves; each effect part plays on the effect or a child.
        {"Prefab/Fx/TipBG",
         {{"", {"RectTransform", "Image", "AutoRecycleObj"}}, {"txt", {"Text"}}}},
        {"Prefab/Fx/TipBG_Shelf",
         {{"", {"RectTransform", "Image", "AutoRecycleObj"}}, {"txt", {"Text"}}}},
        {"Prefab/Fx/hitFX",
         {{"", {"RecycleFx", "ParticleSystem"}}, {"leaves", {"ParticleSystem"}}}},
        {"Prefab/Fx/levelUp",
         {{"", {"RecycleFx", "ParticleSystem"}},
          {"ring", {"ParticleSystem"}},
          {"sparkle", {"ParticleSystem"}}}},
        {"Prefab/Fx/levelUpFX",
         {{"", {"RecycleFx", "ParticleSystem"}},
          {"ring", {"ParticleSystem"}},
          {"sparkle", {"ParticleSystem"}}}},
        // The garden scenery, and a tree: trunk and base volume beside its model and sign.
        {"Prefab/MainRoad/garden", {{""}}},
        {"Prefab/garden/cocoaBase",
         {{"", {"cocoaControl"}},
          {.child = "cocoaTree", .components = {"Animator"}, .minChildren = 10},
          {"Unlock/num", {"Text"}},
          {"woodBacket", {"WoodBacketControl", "BoxControl", "BoxCollider"}},
          {.child = "woodBacket/cocoa", .minChildren = 10},
          {"woodBacket/sign/num", {"Text"}},
          {.child = "trunkCollider", .components = {"CapsuleCollider"}, .tag = "cocoaTree"},
          {"baseVolume", {"CocoaBaseTrigger", "BoxCollider"}}}},
        {"Prefab/MainRoad/factory", {{""}}},
        // The guide shows child i for step i, one for each of its five steps.
        {"Prefab/MainRoad/Arrow", {{.child = "", .childCount = 5}}},
        // The hint after the guide: the code bobs its "bob".
        {"Prefab/MainRoad/Hint", {{.child = "bob", .minChildren = 1}}},
        {"Prefab/MainRoad/floor",
         {{.child = "CustomerPosStart", .minChildren = 1},
          {.child = "CustomerPosEnd", .minChildren = 1}}},
    };
    return contracts;
}

struct TemplateContractTest : testing_support::PackagedAssetsTest {};

} // namespace

TEST_F(TemplateContractTest, EveryPackagedTemplateLoads) {
    int checked = 0;
    for (const char* folder : {"Prefab", "ui", "Scene"}) {
        // The walk goes into subfolders, so a new template is covered as soon as its file is
        // there. If one of the three folders is missing, the iterator throws and the test fails.
        for (auto& e : std::filesystem::recursive_directory_iterator(testing_support::GameAssets() /
                                                                     folder)) {
            if (e.path().extension() != ".json")
                continue;
            // Templates are named by their path below the assets without the extension:
            // Prefab/Player/Char.json is loaded as "Prefab/Player/Char". generic_string keeps the
            // slashes forward on Windows as well.
            auto rel = std::filesystem::relative(e.path(), testing_support::GameAssets())
                           .replace_extension("");
            EXPECT_NE(Templates::Load(rel.generic_string()), nullptr) << rel;
            ++checked;
        }
    }
    // Without this, folders that hold no template would let the test pass with nothing checked.
    EXPECT_GT(checked, 0);
    // A template can load and still be complained about, so each captured line counts as a
    // failure, and its text becomes the message.
    for (auto& line : log.Lines())
        ADD_FAILURE() << line.text;
}

// The start-up's read-ahead list names templates that exist, each once (a misspelt or removed
// one would only be read later, on the main thread, and nothing else would show it).
TEST_F(TemplateContractTest, TheStartUpReadAheadListsEachTemplateOnce) {
    std::set<std::string> seen;
    for (const std::string& path : game::TemplatesOfStartUp()) {
        // insert reports false in second when the path is already in the set, which is how a
        // repeated entry is noticed. The load after it finds names that match no template.
        EXPECT_TRUE(seen.insert(path).second) << path << " listed twice";
        EXPECT_NE(Templates::Load(path), nullptr) << path;
    }
    EXPECT_EQ(game::TemplatesOfStartUp().front(), "Scene/Main") << "the first thing read";
}

TEST_F(TemplateContractTest, TemplatesCarryWhatTheCodeLooksUp) {
    testing_support::CheckContracts(Contracts());
}

TEST_F(TemplateContractTest, TreeKeepsModelAndSignFirstWithHiddenPodsAndAWholeNumberPrice) {
    const engine::Template* t = Templates::Load("Prefab/garden/cocoaBase");
    ASSERT_NE(t, nullptr);
    // Stops the test before children 0 and 1 are read by index. Their order in the asset is part
    // of the contract, because the tree finds them by position and not by name.
    ASSERT_GE(t->root.children.size(), 2u);
    EXPECT_EQ(t->root.children[0].name, "cocoaTree") << "the tree finds its model as child 0";
    EXPECT_EQ(t->root.children[1].name, "Unlock") << "and its sign as child 1";
    const TemplateNode& model = t->root.children[0];
    // Bounded by the number of children as well, so a model with fewer than ten pods is not read
    // past its end. That there are at least ten is asked for in the contract table.
    for (size_t i = 0; i < 10 && i < model.children.size(); ++i)
        EXPECT_FALSE(model.children[i].active) << "pods start hidden: " << model.children[i].name;
    const TemplateNode* label = t->root.Find("Unlock/num");
    ASSERT_NE(label, nullptr);
    // A label without a "text" value gives an empty string here, which the next check turns into a
    // failure.
    const std::string text = label->FindComponent("Text")->values->value("text", std::string());
    EXPECT_FALSE(text.empty());
    // npos means that no character other than a digit was found, so "250" passes while "1,000",
    // "-5" and "2.5" fail. An empty text would pass as well, which is why it is checked separately
    // before.
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos)
        << "the price counts from the number the label shows";
}

TEST_F(TemplateContractTest, StateWindowsAreStoredActiveInAGroupTheStateSwitchCloses) {
    for (const char* path : {"ui/Win_BattleWindow", "ui/Win_LoadingWindow"}) {
        const engine::Template* t = Templates::Load(path);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->root.active)
            << path << " must be active so its controls are found at creation";
        const auto* info = t->root.FindComponent("WindowInfo");
        ASSERT_NE(info, nullptr);
        // A window that stores no group counts as group 0. The accepted groups are 0 to 4, both
        // ends included.
        const int group = info->values->value("group", 0);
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
    // One counter for gold, one for cocoa and five for the chocolate kinds make seven. The number
    // is exact because a counter's place decides what it stands for, so an extra one in the middle
    // would shift those after it.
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
        // The look codes start at 0, so codes up to 11 need twelve children.
        EXPECT_GE(slot.children.size(), 12u)
            << slot.name << " needs a look for every code up to 11";
    }
    EXPECT_EQ(chr->root.Find("BoxSum/woodBacket")->children.front().name, "cocoa")
        << "the crate's first child holds its pieces";
    for (const char* crate : {"Prefab/Player/Char", "Prefab/garden/woodBacket"}) {
        const engine::Template* t = Templates::Load(crate);
        // The same pieces sit at different depths: below the carried crate in the character, and
        // directly below the root in the crate template. The file name decides which path is used.
        const TemplateNode* pieces = t->root.Find(
            std::string(crate).find("Char") != std::string::npos ? "BoxSum/woodBacket/cocoa"
                                                                 : "cocoa");
        ASSERT_NE(pieces, nullptr) << crate;
        EXPECT_GE(pieces->children.size(), 10u) << crate << " shows up to ten pieces";
    }
    const auto* animator = chr->root.FindComponent("Animator");
    // The animator's settings are searched as one text, so it does not matter how deep a name is
    // nested. The quotes belong to each search word, so "speed" is not found inside a longer name
    // such as "speedLimit".
    const std::string values = animator->values->dump();
    for (const char* needed : {"\"speed\"", "\"Carrying\"", "\"getCocoa\"", "\"slap\"", "\"upper\"",
                               "\"JudgeAttrackTree\""})
        EXPECT_NE(values.find(needed), std::string::npos)
            << "the character's animator lacks " << needed;
}

TEST_F(TemplateContractTest, ShopTableAndPublisherSettingsAreShipped) {
    // These two are not templates, so the walk over the folders does not reach them. The table
    // must yield at least one row when parsed the way the game's table reader does it, and the
    // settings must be a JSON object and not a list or a bare value.
    auto shop = engine::Resources::LoadText("refdata/shop");
    ASSERT_TRUE(shop);
    const auto table = game::D2TableMgr::LoadTableByText("shop", shop->text, 2, 3);
    EXPECT_GT(table.size(), 0u);
    EXPECT_NE(engine::Resources::LoadSettings("SDKBundle/Settings"), nullptr);
    EXPECT_TRUE(engine::Resources::LoadSettings("SDKBundle/Settings")->is_object());
}

namespace {

// A copy of a world template in a running scene, to measure where its parts stand.
struct WorldTemplateTest : TemplateContractTest {
    // The scene that instantiated copies live in. GoogleTest builds a new fixture for each test,
    // so every test starts with its own engine and sees no objects left by another.
    engine::Engine engine;

    // Uses EXPECT because ASSERT can only be used in functions that return void. A missing
    // template is therefore reported here and null is returned, so callers must check the result
    // before they use it.
    engine::GameObject* Spawn(const std::string& path) {
        const engine::Template* t = Templates::Load(path);
        EXPECT_NE(t, nullptr) << path;
        return t ? Templates::Instantiate(*t) : nullptr;
    }
};

// Counts the node itself and then everything below it. It does not look at the active flag, so a
// light stored as hidden counts too. A lit root with two children, one of them lit, gives 2.
int CountLights(const TemplateNode& node) {
    int n = node.FindComponent("Light") ? 1 : 0;
    for (const TemplateNode& child : node.children)
        n += CountLights(child);
    return n;
}

} // namespace

TEST_F(TemplateContractTest, CratesShowTheirPiecesFromTheirFirstChild) {
    struct Case {
        const char* path;
        const char* crate; // "" for the template's root
    };
    for (const Case& c :
         {Case{"Prefab/garden/woodBacket", ""}, Case{"Prefab/Player/Char", "BoxSum/woodBacket"}}) {
        const engine::Template* t = Templates::Load(c.path);
        ASSERT_NE(t, nullptr) << c.path;
        // An empty path means that the template's root is itself the crate, as with the one from
        // the garden. The character carries its crate further down, so that one is looked up.
        const TemplateNode* crate = *c.crate ? t->root.Find(c.crate) : &t->root;
        ASSERT_NE(crate, nullptr) << c.path;
        ASSERT_FALSE(crate->children.empty()) << c.path;
        // The first child is taken by position and its name is checked afterwards. Another child
        // placed before "cocoa" would fail here, even though a lookup by name would still find the
        // pieces.
        const TemplateNode& pieces = crate->children.front();
        EXPECT_EQ(pieces.name, "cocoa") << c.path << ": the crate finds its pieces by this name";
        EXPECT_GE(pieces.children.size(), 10u) << c.path << ": a full crate shows ten pieces";
        // The crate learns its pieces when it first wakes; one stored hidden would wake only
        // when first shown, after a landing had already asked it to show its count.
        EXPECT_TRUE(crate->active) << c.path;
    }
}

TEST_F(TemplateContractTest, EveryChocolateSlotOnTheBackCanShowEveryLook) {
    const engine::Template* t = Templates::Load("Prefab/Player/Char");
    ASSERT_NE(t, nullptr);
    const TemplateNode* stack = t->root.Find("BoxSum/ChocolateSum");
    ASSERT_NE(stack, nullptr);
    for (const TemplateNode& slot : stack->children) {
        // Look codes run from 0 (raw) to 11 (finished kind 5); a slot shows child `code`.
        EXPECT_GE(slot.children.size(), 12u) << slot.name;
    }
}

TEST_F(WorldTemplateTest, CameraRigLooksStraightAtThePlayerFromBehindAndAbove) {
    engine::GameObject* rig = Spawn("Prefab/Player/camPos");
    ASSERT_NE(rig, nullptr);
    // The start positions the camera and player managers give the rig and the character.
    rig->transform().SetPosition({0, 11, -30});
    const glm::vec3 player{0, 0, -21};
    auto* camera = rig->GetComponentInChildren<engine::Camera>(true);
    ASSERT_NE(camera, nullptr) << "the rig carries the camera";
    // The camera may stand away from the rig's own origin, so its world position is read, and only
    // after the rig has been moved. With no such offset the line to the player runs 11 down and 9
    // forward.
    const glm::vec3 eye = camera->gameObject()->transform().position();
    const glm::vec3 forward = camera->gameObject()->transform().forward();
    const glm::vec3 toPlayer = glm::normalize(player - eye);
    // Both directions have length 1, so the dot product is the cosine of the angle between them.
    // More than 0.9999 means less than about 0.8 degrees off.
    EXPECT_GT(glm::dot(forward, toPlayer), 0.9999f)
        << "forward (" << forward.x << ", " << forward.y << ", " << forward.z << ")";
}

TEST_F(WorldTemplateTest, CustomersAppearOutsideTheMarketAndOneExitIsWhereTheyAreRecycled) {
    // The floor is hung below a parent with nothing set on it, and the positions below are world
    // positions. They therefore include whatever offset the floor template has at its own root.
    engine::GameObject* road = engine::GameObject::Create("MainRoad");
    const engine::Template* t = Templates::Load("Prefab/MainRoad/floor");
    ASSERT_NE(t, nullptr);
    engine::GameObject* floor = Templates::Instantiate(*t, road);
    engine::GameObject* starts = floor->Find("CustomerPosStart");
    engine::GameObject* ends = floor->Find("CustomerPosEnd");
    ASSERT_NE(starts, nullptr);
    ASSERT_NE(ends, nullptr);
    for (auto& start : starts->children()) {
        // Inside the market (z below 5) a customer's empty search already counts towards
        // giving up; a fresh customer gets one search on the way in.
        EXPECT_GE(start->transform().position().z, 5.0f) << start->name;
    }
    // One matching exit is enough, and the others may lie anywhere. The tolerance of 0.01 allows
    // for rounding in the transforms but not for a moved exit.
    bool exitAtRecyclePoint = false;
    for (auto& end : ends->children())
        exitAtRecyclePoint |=
            glm::distance(end->transform().position(), glm::vec3(35, 0, 0)) < 0.01f;
    EXPECT_TRUE(exitAtRecyclePoint) << "leaving customers are recycled near (35, 0, 0)";
}

TEST_F(WorldTemplateTest, TheBackgroundHoldsTheOnlySunAndItShinesDownOnTheWorld) {
    for (const char* folder : {"Prefab", "ui", "Scene"}) {
        for (auto& e : std::filesystem::recursive_directory_iterator(testing_support::GameAssets() /
                                                                     folder)) {
            if (e.path().extension() != ".json")
                continue;
            // The generic form is needed for the comparison below as well as for loading: with
            // backslashes the background's path would not match, and its one light would be
            // reported as one too many.
            const std::string rel =
                std::filesystem::relative(e.path(), testing_support::GameAssets())
                    .replace_extension("")
                    .generic_string();
            const engine::Template* t = Templates::Load(rel);
            ASSERT_NE(t, nullptr) << rel;
            // The renderer draws with the first sun it finds; a second one makes that arbitrary.
            EXPECT_EQ(CountLights(t->root), rel == "Prefab/MainRoad/BG" ? 1 : 0) << rel;
        }
    }
    // The count above works on stored data, but the direction of the light depends on the
    // rotations of its parents too, so a copy is placed in the scene and asked for its world
    // direction.
    engine::GameObject* bg = Spawn("Prefab/MainRoad/BG");
    ASSERT_NE(bg, nullptr);
    auto* sun = bg->GetComponentInChildren<engine::Light>(true);
    ASSERT_NE(sun, nullptr);
    // For a direction of length 1, a y below -0.5 means that it points more than 30 degrees below
    // the horizon. A level or rising light fails.
    EXPECT_LT(sun->gameObject()->transform().forward().y, -0.5f) << "the sun shines downwards";
}
