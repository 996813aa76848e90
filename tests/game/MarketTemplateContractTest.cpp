/*
 * Builds a table of template paths with the child objects, components and child counts each
 * template must have, and hands it to the shared contract checker. Two helpers generate the long
 * shelf and counter lists in loops, while the short lists are written straight into the table. Two
 * further tests load the same templates again and check what a list of names cannot express: that
 * tiles cover their triggers, that price labels hold digits, and that hand slots and counters come
 * in the expected number and order.
 */
#include "support/TemplateContract.h"

#include "engine/assets/Template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the market's code looks up in its templates: the shelf area, the checkout, customers,
// their market spots, the income number and the doors.

using engine::TemplateNode;
using engine::Templates;
using testing_support::Contract;
using testing_support::Need;

namespace {

// Shelves per kind, indexed by kind minus one: the 6 belongs to group "1" and the 1 to group "5",
// 16 shelves in all. The contract and the pad test both loop over this table, so they cover the
// same shelves.
constexpr int kShelves[] = {6, 4, 3, 2, 1};

// Groups and shelves are named from 1 while the table is indexed from 0: k = 2 reads kShelves[1],
// which is 4, and gives the paths "2/shelf1" to "2/shelf4".
std::vector<Need> ShelfNeeds() {
    std::vector<Need> needs = {{"", {"MarketControl"}}};
    for (int k = 1; k <= 5; ++k) {
        const std::string group = std::to_string(k);
        // The count is asked of the group itself, because looking up shelf1 to shelf6 by name
        // would not notice a seventh.
        needs.push_back({.child = group, .childCount = kShelves[k - 1]});
        for (int j = 1; j <= kShelves[k - 1]; ++j) {
            const std::string shelf = group + "/shelf" + std::to_string(j);
            needs.push_back({shelf, {"DisplayGoodsControl"}});
            // Only a lower bound is asked of the children here, so their number may differ from
            // shelf to shelf.
            needs.push_back({.child = shelf + "/chocolateRoot",
                             .components = {"DisplayGoodsRoot", "BoxCollider"},
                             .minChildren = 1});
            needs.push_back({shelf + "/model", {"BoxCollider", "NavMeshObstacle"}});
            for (const char* part : {"/CustomerPos", "/PlayerPos", "/StandSign", "/modelA"})
                needs.push_back({shelf + part});
            // The pad test measures the tile under sign/Unlock against this trigger.
            needs.push_back({shelf + "/sign", {"DisplayGoodsSignTrigger", "BoxCollider"}});
            needs.push_back({shelf + "/sign/Unlock/num", {"Text"}});
        }
    }
    // The gondolas stand outside the numbered groups, so they are added once, after the loops.
    needs.push_back({"gondolas/gondolaB", {"BoxCollider", "NavMeshObstacle"}});
    needs.push_back({"gondolas/gondolaC", {"BoxCollider", "NavMeshObstacle"}});
    return needs;
}

// Counters are named from 0, unlike the shelves. Each one adds 17 fixed entries and 5 level
// models, which makes 44 for the two, besides the entry for the root.
std::vector<Need> CounterNeeds() {
    std::vector<Need> needs = {{"", {"CounterControl"}}};
    for (const char* c : {"counter0", "counter1"}) {
        // The name becomes a std::string first, since + on two character pointers would not
        // compile.
        const std::string counter = c;
        const std::string unlock = counter + "/UnLock";
        const std::string panel = unlock + "/UIRoot/upgradeUI/bg";
        needs.insert(needs.end(), {{counter, {"CounterOne", "Animator"}},
                                   {counter + "/MoneyEndPos"},
                                   {counter + "/Lock", {"CounterLockTrigger", "BoxCollider"}},
                                   {counter + "/Lock/Sign/Unlock/num", {"Text"}},
                                   {counter + "/Lock/modelA"},
                                   {unlock, {"CounterUnLockTrigger"}},
                                   {.child = unlock + "/CustomerPos", .minChildren = 3},
                                   {unlock + "/InCome"},
                                   {unlock + "/percent/BG/fill", {"Image"}},
                                   {panel + "/base/num", {"Text"}},
                                   {panel + "/base/percent", {"Image"}},
                                   {panel + "/level", {"Text"}},
                                   {panel + "/speed", {"Text"}},
                                   {panel + "/Max"},
                                   {unlock + "/model", {"BoxCollider", "NavMeshObstacle"}},
                                   {unlock + "/work", {"CounterworkTrigger", "BoxCollider"}},
                                   {unlock + "/upLv", {"CounterupLvTrigger", "BoxCollider"}}});
        for (int lv = 1; lv <= 5; ++lv)
            needs.push_back({unlock + "/model/lv" + std::to_string(lv)});
    }
    return needs;
}

// The table is built on the first call and kept until the program ends, so the returned reference
// stays valid.
const std::vector<Contract>& Contracts() {
    static const std::vector<Contract> contracts = {
        {"Prefab/Market/commodity", ShelfNeeds()},
        {"Prefab/Market/checkOut", CounterNeeds()},
        {"Prefab/Market/customer",
         {{.child = "",
           .components = {"CustomerControl", "NavMeshAgent", "Animator", "CapsuleCollider"},
           .tag = "Customer",
           .layer = 3},
          {.child = "Dialog/dialogBG/List", .childCount = 5},
          {"Dialog/dialogBG/List/kind1/num", {"Text"}},
          {"Dialog/dialogBG/List/kind5/num", {"Text"}},
          {"dialog_root"},
          {"EmojiHappy", {"ParticleSystem"}},
          {"EmojiDisappointed", {"ParticleSystem"}},
          {.child = "ChocolateEndF", .minChildren = 5}}},
        // Spawning stops for good when the market spots template has no child.
        {"Prefab/Market/CustomerPos", {{.child = "", .minChildren = 1}}},
        {"Prefab/Market/incomeNum", {{"", {"IncomeNumControl", "Text", "Animator"}}}},
        // The piece that flies onto a shelf and into a customer's hands.
        {"Prefab/Factory/ChocolateEnd",
         {{.child = "", .components = {"ChocolateEndControl"}, .minChildren = 12}}},
        {"Prefab/MainRoad/door",
         {{"FrontDoor", {"AutoDoorControl", "Animator", "BoxCollider"}},
          {"ExitDoor", {"AutoDoorControl", "Animator", "BoxCollider"}},
          {"BackDoor", {"DoorControl", "Animator", "BoxCollider"}}}},
    };
    return contracts;
}

struct MarketTemplateContractTest : testing_support::PackagedAssetsTest {};

} // namespace

// This contract vouches for the nodes that the two tests below dereference straight away, such as
// the price label and ChocolateEndF.
TEST_F(MarketTemplateContractTest, MarketTemplatesCarryWhatTheCodeLooksUp) {
    testing_support::CheckContracts(Contracts());
}

TEST_F(MarketTemplateContractTest, PadLabelsStartAsWholeNumbersAndTilesCoverTheirPads) {
    const engine::Template* shelves = Templates::Load("Prefab/Market/commodity");
    ASSERT_NE(shelves, nullptr);
    // Every shelf's pad, whichever way its row faces, and both counters' unlock and upgrade pads.
    for (int k = 1; k <= 5; ++k)
        for (int j = 1; j <= kShelves[k - 1]; ++j) {
            const std::string sign = std::to_string(k) + "/shelf" + std::to_string(j) + "/sign";
            testing_support::ExpectTileCoversTrigger(*shelves, sign, sign + "/Unlock");
        }
    const engine::Template* checkout = Templates::Load("Prefab/Market/checkOut");
    ASSERT_NE(checkout, nullptr);
    for (const std::string counter : {"counter0", "counter1"}) {
        testing_support::ExpectTileCoversTrigger(*checkout, counter + "/Lock",
                                                 counter + "/Lock/Sign/Unlock");
        testing_support::ExpectTileCoversTrigger(*checkout, counter + "/UnLock/upLv",
                                                 counter + "/UnLock/upLv/Pad");
    }
    // Only the first and the last kind are sampled for their text; the tile check above goes
    // through every shelf.
    for (const char* path : {"1/shelf1/sign/Unlock/num", "5/shelf1/sign/Unlock/num"}) {
        // A label without a "text" value reads as an empty string here instead of throwing.
        const std::string text =
            shelves->root.Find(path)->FindComponent("Text")->values->value("text", std::string());
        // Emptiness needs its own check: an empty string has no character outside the digits, so
        // the next line alone would pass it.
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << path;
    }
}

TEST_F(MarketTemplateContractTest, HandSlotsAndQueuePlacesAreWhereTheCodeCountsThem) {
    const engine::Template* customer = Templates::Load("Prefab/Market/customer");
    ASSERT_NE(customer, nullptr);
    // With no hand slots this loop would check nothing; the contract's minimum of five children
    // rules that out.
    for (auto& hand : customer->root.Find("ChocolateEndF")->children) {
        EXPECT_NE(hand.FindComponent("ChocolateEndControl"), nullptr) << hand.name;
        // Twelve is also the minimum the contract sets for the ChocolateEnd template.
        EXPECT_GE(hand.children.size(), 12u) << hand.name << " shows every kind";
    }
    const engine::Template* checkout = Templates::Load("Prefab/Market/checkOut");
    ASSERT_NE(checkout, nullptr);
    // Indexing past the end of the children would be undefined, so the test stops here when there
    // are fewer than two.
    ASSERT_GE(checkout->root.children.size(), 2u);
    EXPECT_EQ(checkout->root.children[0].name, "counter0")
        << "the first two children are the counters";
    EXPECT_EQ(checkout->root.children[1].name, "counter1");
    for (int i = 0; i < 2; ++i) {
        const auto* till =
            checkout->root.children[static_cast<size_t>(i)].Find("UnLock")->FindComponent(
                "CounterUnLockTrigger");
        // The stored number must equal the counter's place among the children, 0 or 1. A missing
        // value reads as -1 and so matches neither.
        EXPECT_EQ(till->values->value("bh", -1), i);
    }
}
