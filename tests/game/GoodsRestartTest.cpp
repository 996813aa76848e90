#include "support/StoreGoods.h"
#include "support/WorkersSession.h"

#include "game/factory/ChocolateEndControl.h"
#include "game/harvest/BoxControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using game::FarmerCondition;
using game::PlayerCondition;
using game::PorterCarryCondition;
using testing_support::kFrame;

namespace {

// The intake's drop zone and line 1's sign zone, from the world layout.
const glm::vec3 kDropZone{2.4f, 0.0f, -17.17f};
const glm::vec3 kSignZone1{0.6f, 0.0f, -23.0f};
// Inside tree 0's base volume, but out of the axe's reach of its trunk.
const glm::vec3 kBesideTree0{-3.8f, 0.0f, -13.0f};

int Shown(const std::vector<engine::GameObject*>& slots) {
    int n = 0;
    for (const engine::GameObject* slot : slots)
        n += slot->activeSelf() ? 1 : 0;
    return n;
}

// The game on a store file, so that closing it and booting again on the same file is a restart.
struct GoodsTest : testing_support::WorkersSession {
    std::filesystem::path save() const { return storeDir / "prefs.sqlite3"; }

    void BootOnFile(const std::map<std::string, int>& stored = {}) { BootWorld(stored, save()); }
    // The game is closed and started again on the same store.
    void Restart() {
        session.reset();
        Boot({}, save());
        NoSpawning();
    }

    int Stored(const std::string& key) { return session->store().GetInt(key, 0); }
    int StoredChocolate() { return testing_support::GoodsIn(session->store()).chocolate; }
    int StoredCocoa() {
        return testing_support::GoodsIn(session->store()).cocoa + Stored("COCOANUM");
    }
    int Warnings(const std::string& key) const {
        int n = 0;
        for (const auto& line : log.Lines())
            n += line.text.find("\"" + key + "\"") != std::string::npos ? 1 : 0;
        return n;
    }
    // The HUD's counters: [1] the cocoa carried, [1 + k] the chocolate of kind k carried.
    const std::vector<int>& Hud() { return hud().SourceNum; }
    int CratePieces() {
        int n = 0;
        for (auto& piece : player()->Box->GetChild(0)->children())
            n += piece->activeSelf() ? 1 : 0;
        return n;
    }
    // Knocks pods off tree 0 into its crate, waiting for them to grow first.
    void KnockIntoCrate(int pods) {
        ASSERT_TRUE(RunUntil([&] { return Tree()->nowCocoaNum >= pods; }, 20.0f));
        for (int i = 0; i < pods; ++i)
            Tree()->DecreaseCocoa(Tree()->transform().position());
    }
};

struct HolderCase {
    const char* name;
    std::map<std::string, int> stored;        // besides the world's purchases
    std::function<void(GoodsTest&)> fill;     // goods come into the holder, as in play
    std::string key;                          // where the store keeps them
    int keyValue;                             // and what it holds once filled
    std::function<void(GoodsTest&)> restored; // checks after the restart
};

void PrintTo(const HolderCase& c, std::ostream* os) {
    *os << c.name;
}

struct GoodsHolderTest : GoodsTest, ::testing::WithParamInterface<HolderCase> {};

} // namespace

// Every holder's goods are stored the moment they change and are back, models and counters,
// when the game starts again; the rest of the game goes on with them.
TEST_P(GoodsHolderTest, WhatItHeldIsBackAfterARestart) {
    const HolderCase& c = GetParam();
    BootOnFile(c.stored);
    c.fill(*this);
    EXPECT_EQ(Stored(c.key), c.keyValue) << "stored in the frame the goods came";
    Restart();
    EXPECT_EQ(Stored(c.key), c.keyValue) << "starting leaves the store as it was";
    c.restored(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, GoodsHolderTest,
    ::testing::Values(
        HolderCase{"Pickup",
                   {},
                   [](GoodsTest& t) { t.FillPickup(1, 7); },
                   "DISPLAYCHOCOLATE1",
                   7,
                   [](GoodsTest& t) {
                       EXPECT_EQ(t.Pickup()->nowNum, 7);
                       EXPECT_EQ(Shown(t.Pickup()->productionSum), 7);
                       EXPECT_EQ(t.Pickup()->numtext->text, "7");
                       // And it hands them out as ever.
                       t.PlaceAt(kSignZone1);
                       t.Run(0.3f);
                       EXPECT_EQ(t.player()->nowChocolateNum(), 1);
                       EXPECT_EQ(t.Pickup()->nowNum, 6);
                   }},
        HolderCase{"Shelf",
                   {},
                   [](GoodsTest& t) { t.Stock(1, 0, 5); },
                   "SHELFCHOCOLATE1_0",
                   5,
                   [](GoodsTest& t) {
                       EXPECT_EQ(t.Stack(1, 0)->nowNum, 5);
                       EXPECT_EQ(t.Stack(1, 0)->nowTureNum, 5);
                       EXPECT_EQ(Shown(t.Stack(1, 0)->chocolateSum), 5);
                   }},
        HolderCase{"ShelfWithPiecesStillInTheAir",
                   {},
                   [](GoodsTest& t) {
                       game::DisplayGoodsRoot* stack = t.Stack(1, 0);
                       for (int i = 0; i < 3; ++i)
                           stack->GetChocolateView(stack->transform().position(), 2);
                       t.Run(kFrame);
                       ASSERT_EQ(stack->inFlight(), 3u);
                   },
                   "SHELFCHOCOLATE1_0",
                   3,
                   [](GoodsTest& t) {
                       EXPECT_EQ(t.Stack(1, 0)->nowNum, 3) << "counted where they were going";
                       EXPECT_EQ(Shown(t.Stack(1, 0)->chocolateSum), 3);
                   }},
        HolderCase{"PlayersChocolate",
                   {},
                   [](GoodsTest& t) {
                       t.Carry({1, 2, 1});
                   },
                   "PLAYERCARRYCHOCOLATE1",
                   2,
                   [](GoodsTest& t) {
                       game::PlayerControl* p = t.player();
                       EXPECT_EQ(p->playerCondition, PlayerCondition::CarryChocolate);
                       EXPECT_EQ(p->chocoNum, (std::vector<int>{3, 5, 3}));
                       EXPECT_EQ(p->nowChocolateNum(), 3);
                       EXPECT_EQ(Shown(p->ChocolateEnds), 3);
                       EXPECT_EQ(p->chocolateEndControls[1]->bh, 5);
                       EXPECT_FALSE(p->axe->activeSelf());
                       EXPECT_EQ(t.Hud()[2], 2) << "kind 1 on the HUD";
                       EXPECT_EQ(t.Hud()[3], 1) << "kind 2 on the HUD";
                       // The shelf of kind 1 takes the two of its kind.
                       t.PlaceAt(t.StandPoint(1, 0));
                       t.Run(1.0f);
                       EXPECT_EQ(t.Stack(1, 0)->nowTureNum, 2);
                       EXPECT_EQ(p->chocoNum, (std::vector<int>{5}));
                   }},
        HolderCase{"PlayersCrate",
                   {},
                   [](GoodsTest& t) {
                       t.player()->AddBox(t.Tree()->transform().position(), 7);
                       t.Run(0.6f);
                   },
                   "PLAYERCARRYCOCOA",
                   7,
                   [](GoodsTest& t) {
                       game::PlayerControl* p = t.player();
                       EXPECT_EQ(p->playerCondition, PlayerCondition::CarryCocoa);
                       EXPECT_EQ(p->cocoaNum, 7);
                       EXPECT_TRUE(p->Box->activeSelf());
                       EXPECT_EQ(t.CratePieces(), 7);
                       EXPECT_EQ(t.Hud()[1], 7) << "cocoa on the HUD";
                       // The intake takes it as ever.
                       t.PlaceAt(kDropZone);
                       EXPECT_EQ(t.Intake()->cocoaNum(), 7);
                       EXPECT_EQ(p->playerCondition, PlayerCondition::CutTree);
                   }},
        HolderCase{"PlayersCrateStillInTheAir",
                   {},
                   [](GoodsTest& t) {
                       t.player()->AddBox(t.Tree()->transform().position(), 4);
                       t.Run(kFrame);
                       ASSERT_EQ(t.player()->playerCondition, PlayerCondition::CarryFlyCocoa);
                   },
                   "PLAYERCARRYCOCOA",
                   4,
                   [](GoodsTest& t) {
                       EXPECT_EQ(t.player()->playerCondition, PlayerCondition::CarryCocoa);
                       EXPECT_EQ(t.player()->cocoaNum, 4) << "counted where it was going";
                       EXPECT_EQ(t.Hud()[1], 4);
                   }},
        HolderCase{"Porter",
                   {{"PORTEREMPLOYLV1", 3}},
                   [](GoodsTest& t) {
                       t.Porter()->IsCarryChocolate(3);
                       t.Porter()->IsCarryChocolate(3);
                   },
                   "PORTERCARRY1",
                   2,
                   [](GoodsTest& t) {
                       game::PorterControl* porter = t.Porter();
                       EXPECT_EQ(porter->nowNum, 2);
                       EXPECT_EQ(porter->porterCarryCondition, PorterCarryCondition::Carry);
                       EXPECT_EQ(Shown(porter->ChocolateSum), 2);
                       EXPECT_EQ(porter->GetEndChocolatebh2D(), 1);
                       EXPECT_EQ(porter->capatxt->text, "2/3");
                   }},
        HolderCase{"TreesCrate",
                   {},
                   [](GoodsTest& t) {
                       t.KnockIntoCrate(3);
                       t.Run(0.6f);
                   },
                   "CRATECOCOA0",
                   3,
                   [](GoodsTest& t) {
                       game::cocoaControl* tree = t.Tree();
                       EXPECT_EQ(tree->nowBoxNum, 3);
                       EXPECT_EQ(tree->nowBoxNumTrue, 3);
                       EXPECT_EQ(Shown(tree->BoxCocoaSum), 3);
                       EXPECT_EQ(tree->cocoatxt->text, "3");
                       EXPECT_FALSE(tree->boxControl->isEmpty);
                       // The player walking out of the tree's volume takes it as ever.
                       t.PlaceAt(kBesideTree0);
                       t.PlaceAway();
                       t.Run(0.6f);
                       EXPECT_EQ(t.player()->cocoaNum, 3);
                   }},
        HolderCase{"FarmersCrate",
                   {{"FARMEREMPLOYLV1", 1}},
                   [](GoodsTest& t) {
                       t.Farmer()->AddBox(t.Tree()->transform().position());
                       t.Run(0.6f);
                   },
                   "FARMERCARRY1",
                   1,
                   [](GoodsTest& t) {
                       game::FarmerControl* farmer = t.Farmer();
                       EXPECT_TRUE(farmer->hasBox);
                       EXPECT_TRUE(farmer->BringsCrate());
                       EXPECT_EQ(farmer->farmerCondition, FarmerCondition::MoveBox);
                       EXPECT_TRUE(farmer->Box->activeSelf());
                       // It carries the crate to the intake, which counts a full one.
                       ASSERT_TRUE(t.RunUntil([&] { return !farmer->hasBox; }, 60.0f));
                       EXPECT_GE(t.Intake()->cocoaNum(), 9);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Stores written before goods were kept start as they always did: every holder empty, and
// nothing is written for holders that hold nothing.
TEST_F(GoodsTest, AStoreWithoutGoodsStartsWithEveryHolderEmpty) {
    BootOnFile({{"PORTEREMPLOYLV1", 2}, {"FARMEREMPLOYLV1", 1}, {"CHOCOLATENUM1", 3}});
    Run(0.5f);
    EXPECT_EQ(Pickup()->nowNum, 0);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(Stack(1, j)->nowNum, 0) << "shelf " << j + 1;
    EXPECT_EQ(player()->playerCondition, PlayerCondition::CutTree);
    EXPECT_EQ(Porter()->nowNum, 0);
    EXPECT_EQ(Tree()->nowBoxNumTrue, 0);
    EXPECT_FALSE(Farmer()->hasBox);
    EXPECT_EQ(Hud()[1], 0);
    for (const std::string& key : session->store().Keys())
        for (const char* goods : {"DISPLAYCHOCOLATE", "SHELFCHOCOLATE", "PLAYERCARRY",
                                  "PORTERCARRY", "CRATECOCOA", "FARMERCARRY"})
            EXPECT_NE(key.rfind(goods, 0), 0u) << key << " written with nothing to keep";
}

namespace {

struct DamageCase {
    const char* name;
    std::map<std::string, int> stored; // the damaged value, and what the holder needs
    std::string key;                   // the key the one warning names
    std::function<int(GoodsTest&)> holds;
    int expected;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

struct GoodsDamageTest : GoodsTest, ::testing::WithParamInterface<DamageCase> {};

int PlayersKinds(GoodsTest& t) {
    int kinds = 0; // the carried kinds as digits, bottom first
    for (int code : t.player()->chocoNum)
        kinds = kinds * 10 + code / 2;
    return kinds;
}

} // namespace

// A damaged count is read as the nearest sound one, with one warning naming its key: never
// more goods than the holder has slots, never less than none.
TEST_P(GoodsDamageTest, IsReadAsTheNearestSoundCountWithOneWarning) {
    const DamageCase& c = GetParam();
    BootOnFile(c.stored);
    EXPECT_EQ(c.holds(*this), c.expected);
    EXPECT_EQ(Warnings(c.key), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, GoodsDamageTest,
    ::testing::Values(DamageCase{"PickupAboveItsRack",
                                 {{"DISPLAYCHOCOLATE1", 99}},
                                 "DISPLAYCHOCOLATE1",
                                 [](GoodsTest& t) { return Shown(t.Pickup()->productionSum); },
                                 20},
                      DamageCase{"PickupBelowNone",
                                 {{"DISPLAYCHOCOLATE1", -4}},
                                 "DISPLAYCHOCOLATE1",
                                 [](GoodsTest& t) { return t.Pickup()->nowNum; },
                                 0},
                      DamageCase{"ShelfAboveItsSlots",
                                 {{"SHELFCHOCOLATE1_0", 40}},
                                 "SHELFCHOCOLATE1_0",
                                 [](GoodsTest& t) { return Shown(t.Stack(1, 0)->chocolateSum); },
                                 12},
                      DamageCase{"CrateOnTheBackAboveACrate",
                                 {{"PLAYERCARRYCOCOA", 25}},
                                 "PLAYERCARRYCOCOA",
                                 [](GoodsTest& t) { return t.player()->cocoaNum; },
                                 10},
                      DamageCase{"CarriedKindAboveTheLast",
                                 {{"PLAYERCARRYCHOCOLATE0", 9}},
                                 "PLAYERCARRYCHOCOLATE0",
                                 PlayersKinds,
                                 5},
                      DamageCase{"CrateAndChocolateAtOnceKeepTheChocolate",
                                 {{"PLAYERCARRYCOCOA", 6}, {"PLAYERCARRYCHOCOLATE0", 1}},
                                 "PLAYERCARRYCOCOA",
                                 [](GoodsTest& t) {
                                     EXPECT_FALSE(t.player()->Box->activeSelf());
                                     return PlayersKinds(t);
                                 },
                                 1},
                      DamageCase{"PorterAboveItsCapacity",
                                 {{"PORTEREMPLOYLV1", 1}, {"PORTERCARRY1", 4}},
                                 "PORTERCARRY1",
                                 [](GoodsTest& t) { return t.Porter()->nowNum; },
                                 1},
                      DamageCase{"TreesCrateAboveTen",
                                 {{"CRATECOCOA0", 11}},
                                 "CRATECOCOA0",
                                 [](GoodsTest& t) { return Shown(t.Tree()->BoxCocoaSum); },
                                 10},
                      DamageCase{"FarmerWithMoreThanOneCrate",
                                 {{"FARMEREMPLOYLV1", 1}, {"FARMERCARRY1", 2}},
                                 "FARMERCARRY1",
                                 [](GoodsTest& t) { return t.Farmer()->hasBox ? 1 : 0; },
                                 1}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct GoodsHandOverTest;

struct HandOverCase {
    const char* name;
    std::map<std::string, int> stored;
    std::function<void(GoodsTest&)> prepare; // the goods enter the books
    // Takes the goods along their way, frame by frame; true once they got there.
    std::function<bool(GoodsHandOverTest&)> carry;
    bool chocolate; // else cocoa
    int total;
};

void PrintTo(const HandOverCase& c, std::ostream* os) {
    *os << c.name;
}

struct GoodsHandOverTest : GoodsTest, ::testing::WithParamInterface<HandOverCase> {
    int frame = 0;
    bool failed = false;

    // One frame, then what the store holds is checked.
    void Step() {
        session->Step(kFrame);
        ++frame;
        const HandOverCase& c = GetParam();
        const int total = c.chocolate ? StoredChocolate() : StoredCocoa();
        if (total != c.total && !failed) {
            failed = true;
            ADD_FAILURE() << "after frame " << frame << " the store holds " << total;
        }
    }
    bool Until(const std::function<bool()>& done, float seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60) && !done(); ++f)
            Step();
        return done();
    }
    void Hold(float seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f)
            Step();
    }
    void MoveTo(const glm::vec3& p) {
        game::PlayerMgr::Instance().Player->transform().SetPosition(p);
        Hold(2 * kFrame);
    }
};

} // namespace

// Goods moving from one holder to the next are stored on both sides in the same frame, so a
// game killed at any frame neither loses nor doubles them.
TEST_P(GoodsHandOverTest, EveryFrameTheStoreHoldsTheGoodsExactlyOnce) {
    const HandOverCase& c = GetParam();
    BootOnFile(c.stored);
    c.prepare(*this);
    Step();
    EXPECT_TRUE(c.carry(*this));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GoodsHandOverTest,
    ::testing::Values(
        HandOverCase{"PickupToPlayerToShelf",
                     {},
                     [](GoodsTest& t) { t.FillPickup(1, 3); },
                     [](GoodsHandOverTest& t) {
                         t.MoveTo(kSignZone1);
                         if (!t.Until([&] { return t.player()->nowChocolateNum() == 3; }, 3.0f))
                             return false;
                         t.MoveTo(t.StandPoint(1, 0));
                         return t.Until([&] { return t.Stack(1, 0)->nowNum == 3; }, 3.0f);
                     },
                     true,
                     3},
        HandOverCase{"PickupToPorterToShelf",
                     {{"PORTEREMPLOYLV1", 2}},
                     [](GoodsTest& t) { t.FillPickup(1, 2); },
                     [](GoodsHandOverTest& t) {
                         return t.Until([&] { return t.Stack(1, 0)->nowNum == 2; }, 90.0f);
                     },
                     true,
                     2},
        HandOverCase{"TreesCrateToPlayerToIntake",
                     {},
                     [](GoodsTest& t) {
                         t.KnockIntoCrate(10);
                         t.Run(0.6f);
                     },
                     [](GoodsHandOverTest& t) {
                         t.MoveTo(kBesideTree0);
                         t.MoveTo({0.0f, 0.0f, -21.0f});
                         if (t.player()->playerCondition == PlayerCondition::CutTree)
                             return false;
                         // Still in the air onto the back when the intake takes it.
                         t.MoveTo(kDropZone);
                         // Until the intake grinds its first unit, a second after the crate.
                         t.Hold(0.5f);
                         return t.Intake()->cocoaNum() == 10;
                     },
                     false,
                     10}),
    [](const auto& info) { return std::string(info.param.name); });

// A farmer's crate, from the tree it fills to the intake: the stored cocoa only ever grows by
// the pods thrown into the crate, and one crate is never counted twice.
TEST_F(GoodsTest, AFarmersCrateIsStoredOnceFromTreeToIntake) {
    BootOnFile({{"FARMEREMPLOYLV1", 1}});
    int before = StoredCocoa();
    int lowest = 0, highest = 0; // the change from one frame to the next
    bool carried = false;
    const bool delivered = RunUntil(
        [&] {
            const int now = StoredCocoa();
            lowest = std::min(lowest, now - before);
            highest = std::max(highest, now);
            before = now;
            carried = carried || Farmer()->hasBox;
            return carried && !Farmer()->hasBox;
        },
        120.0f);
    EXPECT_EQ(lowest, 0) << "cocoa lost on the way";
    EXPECT_EQ(highest, 10) << "a full crate, counted once";
    ASSERT_TRUE(delivered);
    EXPECT_EQ(Stored("COCOANUM"), 10);
    EXPECT_EQ(Stored("CRATECOCOA0") + Stored("FARMERCARRY1"), 0);
}
