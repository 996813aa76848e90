#include "support/TemplateContract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the hiring panel and the hiring stations look up in the packaged assets: the panel's
// pages and the parts of each slot, and the three worker templates.

using testing_support::CheckContracts;
using testing_support::Contract;
using testing_support::Need;

namespace {

const char* const kBackCrate =
    "Armature/mixamorig:Hips/mixamorig:Spine/mixamorig:Spine1/mixamorig:Spine2/woodBacket";

// Every slot of a page, with the parts the panel reads; `slots` is how many the game can open:
// one farmer slot for each of the first four trees, one porter slot per production line, one
// seller slot per checkout counter.
std::vector<Need> PageNeeds(const std::string& page, int slots) {
    const std::string list = "employUI/" + page + "List";
    std::vector<Need> needs = {
        {.child = "employUI/page" + page, .components = {"Button", "Image"}, .minChildren = 2},
        {.child = list, .childCount = slots}};
    for (int n = 1; n <= slots; ++n) {
        const std::string slot = list + "/slot" + std::to_string(n);
        const std::string btn = slot + "/bar/Btn/";
        needs.push_back({.child = slot, .minChildren = 2});
        needs.push_back({.child = slot + "/select", .components = {"Button"}, .minChildren = 2});
        needs.push_back({.child = slot + "/locked", .components = {"Button", "Image"}});
        needs.push_back({.child = btn + "EmployBtn ", .components = {"Button"}});
        needs.push_back({.child = btn + "EmployBtn /num", .components = {"Text"}});
        needs.push_back({.child = btn + "UpgradeBtn", .components = {"Button"}});
        needs.push_back({.child = btn + "UpgradeBtn/num", .components = {"Text"}});
        needs.push_back({.child = btn + "UpgradeBtn/lv", .components = {"Text"}});
        needs.push_back({.child = btn + "LevelMax"});
        needs.push_back({.child = slot + "/bar/efficiency", .components = {"Text"}});
    }
    return needs;
}

std::vector<Contract> Contracts() {
    std::vector<Need> hud = {{.child = "WorkerBtn", .components = {"Button", "RectTransform"}},
                             {.child = "employUI", .components = {"RectTransform", "Image"}},
                             {.child = "employUI/close", .components = {"Button"}}};
    for (auto [page, slots] : {std::pair{"Farmer", 4}, {"Porter", 5}, {"Seller", 2}}) {
        auto needs = PageNeeds(page, slots);
        hud.insert(hud.end(), needs.begin(), needs.end());
    }
    return {
        {"ui/Win_BattleWindow", hud},
        // Farmers and sellers are told from the player by their layer, porters by their tag.
        {"Prefab/garden/farmer",
         {{.child = "",
           .components = {"FarmerControl", "NavMeshAgent", "Animator", "CapsuleCollider"},
           .tag = "Player",
           .layer = 7},
          {.child = "hitFX", .components = {"ParticleSystem"}},
          {.child = kBackCrate},
          {.child = std::string(kBackCrate) + "/cocoa", .minChildren = 10},
          // Tagged apart from the body, so crates, counters and the intake see the farmer once.
          {.child = "AttrackPos",
           .components = {"AttrackControl_Farmer", "SphereCollider"},
           .tag = "Attrack",
           .layer = 7}}},
        {"Prefab/Factory/porter",
         {{.child = "",
           .components = {"PorterControl", "NavMeshAgent", "Animator", "CapsuleCollider"},
           .tag = "porter",
           .layer = 7},
          {.child = "ChocolateEndF", .minChildren = 5},
          {.child = "ChocolateEndF/slot1", .components = {"ChocolateEndControl"}},
          {.child = "ChocolateEndF/slot5", .components = {"ChocolateEndControl"}},
          {.child = "hitFX", .components = {"ParticleSystem"}},
          {.child = "capacity/num", .components = {"Text"}}}},
        {"Prefab/Market/seller",
         {{.child = "",
           .components = {"SellerControl", "Animator", "CapsuleCollider"},
           .tag = "Player",
           .layer = 7}}},
        {"Prefab/Fx/levelUp", {{.child = "", .components = {"RecycleFx", "ParticleSystem"}}}},
        // Shown over a sleeping farmer or porter, and the burst of a porter waking.
        {"Prefab/Fx/SleepFX",
         {{.child = "", .components = {"RecycleFx"}},
          {.child = "zzz", .components = {"ParticleSystem"}}}},
        {"Prefab/Fx/hitFX", {{.child = "", .components = {"RecycleFx", "ParticleSystem"}}}},
    };
}

struct WorkersContractTest : testing_support::PackagedAssetsTest {};

} // namespace

TEST_F(WorkersContractTest, HiringPanelAndWorkerTemplatesHoldWhatTheCodeLooksUp) {
    CheckContracts(Contracts());
}
