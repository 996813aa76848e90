/*
 * Drives a porter through a booted session: loading a piece at the pickup, carrying a stack,
 * unloading at a shelf, and sleeping and waking. Several tests skip the walk by setting the
 * porter's condition, timer and position themselves, then run the session briefly so that its own
 * frame logic decides the outcome. The piece objects, the counts and the conditions are separate
 * pieces of state, so a test that fakes a step has to change them together.
 */
#include "support/WorkersSession.h"

#include "game/market/DisplayGoodsRoot.h"

#include <gtest/gtest.h>

using game::PorterCarryCondition;
using game::PorterCondition;
using testing_support::kFrame;

namespace {

struct PorterTest : testing_support::WorkersSession {
    // A farmer too, whose sleep effect comes from the same pool.
    void SetUp() override { BootWorld({{"PORTEREMPLOYLV1", 1}, {"FARMEREMPLOYLV1", 1}}); }
    // The same index pair (1, 0) goes to StandPoint and Stock in the tests below, so all three
    // refer to this shelf.
    game::DisplayGoodsRoot* Shelf() { return Stack(1, 0); }
};

} // namespace

TEST_F(PorterTest, LoadsItsLinesChocolateAndPutsItOnTheShelfOfItsKind) {
    game::PorterControl* porter = Porter();
    FillPickup(1, 3);
    const int stocked = Pickup()->nowNum;
    ASSERT_EQ(stocked, 3);
    // Asleep at the pickup one time in nine, it gets there a little later.
    ASSERT_TRUE(RunUntil([&] { return Shelf()->nowTureNum >= 1; }, 60.0f));
    EXPECT_EQ(Pickup()->nowNum, stocked - 1) << "a level-1 porter carries one piece";
    EXPECT_EQ(porter->nowNum, 0);
    EXPECT_EQ(porter->porterCondition, PorterCondition::Chocolate) << "back for more";
    EXPECT_EQ(porter->capatxt->text, "0/1");
    // The wait above ends on nowTureNum. nowNum gets 0.6 seconds more, so the test does not depend
    // on both counts rising in the same frame.
    Run(0.6f);
    EXPECT_EQ(Shelf()->nowNum, 1);
}

TEST_F(PorterTest, StackFillsToItsCapacityAndEmptiesFromTheTop) {
    game::PorterControl* porter = Porter();
    porter->SetMaxNum(3);
    // With room for three, looks 3, 5 and 7 go on and 9 does not. Look 7 then reads as kind 3, and
    // once it is removed look 5 reads as kind 2.
    for (int code : {3, 5, 7, 9})
        porter->IsCarryChocolate(code);
    EXPECT_EQ(porter->nowNum, 3) << "the fourth is refused";
    EXPECT_EQ(porter->porterCarryCondition, PorterCarryCondition::full);
    EXPECT_EQ(porter->capatxt->text, "3/3");
    EXPECT_EQ(porter->GetEndChocolatebh2D(), 3) << "kind of the top piece (look 7)";

    // Display is set by hand so that the switch to Chocolate can be seen: it must come with the
    // last piece, not with the first or second.
    porter->porterCondition = PorterCondition::Display;
    porter->RemoveChocolate();
    EXPECT_EQ(porter->porterCarryCondition, PorterCarryCondition::Carry);
    EXPECT_EQ(porter->GetEndChocolatebh2D(), 2);
    porter->RemoveChocolate();
    EXPECT_EQ(porter->porterCondition, PorterCondition::Display);
    porter->RemoveChocolate();
    EXPECT_EQ(porter->nowNum, 0);
    EXPECT_EQ(porter->porterCarryCondition, PorterCarryCondition::None);
    EXPECT_EQ(porter->porterCondition, PorterCondition::Chocolate) << "off to load again";
    EXPECT_EQ(porter->capatxt->text, "0/3");
    porter->RemoveChocolate();
    EXPECT_EQ(porter->nowNum, 0) << "an empty stack gives nothing";
}

struct UnloadCase {
    int code;    // the look of the one piece the porter carries
    int shelved; // pieces the kind-1 shelf takes from it
};

struct PorterUnloadTest : PorterTest, ::testing::WithParamInterface<UnloadCase> {};

TEST_P(PorterUnloadTest, AShelfTakesOnlyChocolateOfItsOwnKind) {
    game::PorterControl* porter = Porter();
    porter->IsCarryChocolate(GetParam().code);
    porter->ChocolateSum[0]->SetActive(true);
    porter->porterCondition = PorterCondition::Display;
    porter->nowTime = 0.0f; // it keeps standing where it is put for ten seconds
    Put(porter, StandPoint(1, 0));
    Run(1.5f);
    EXPECT_EQ(Shelf()->nowNum, GetParam().shelved);
    // The piece must be in exactly one place: look 3 gives shelf 1 and porter 0, look 5 gives
    // shelf 0 and porter 1.
    EXPECT_EQ(porter->nowNum, 1 - GetParam().shelved);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PorterUnloadTest,
                         ::testing::Values(UnloadCase{3, 1}, UnloadCase{5, 0}));

TEST_F(PorterTest, AtAFullShelfALoadedPorterWaitsAndUnloadsOnceThereIsRoom) {
    game::PorterControl* porter = Porter();
    Stock(1, 0, static_cast<int>(Shelf()->chocolateSum.size()));
    ASSERT_TRUE(Shelf()->JudgeMax());
    porter->IsCarryChocolate(3);
    porter->ChocolateSum[0]->SetActive(true);
    porter->porterCondition = PorterCondition::Display;
    porter->nowTime = porter->nextTime; // it asks for a shelf on the next frame
    Put(porter, StandPoint(1, 0));
    // Read after Put, so the comparison covers only what the porter decides during the two
    // seconds.
    const glm::vec3 target = porter->m_Agent->destination();
    Run(2.0f);
    EXPECT_EQ(porter->m_Agent->destination(), target) << "no shelf with room: it keeps its way";
    EXPECT_EQ(porter->nowNum, 1);
    // A customer takes a piece: the porter standing there puts its own on.
    Shelf()->chocolateSum[static_cast<size_t>(Shelf()->nowNum - 1)]->SetActive(false);
    // The piece was picked with the old count as its index, so the counts may drop only after
    // that.
    --Shelf()->nowNum;
    --Shelf()->nowTureNum;
    Shelf()->goodsRootCondition = game::GoodsRootCondition::None;
    EXPECT_TRUE(RunUntil([&] { return porter->nowNum == 0; }, 0.5f));
    Run(0.6f);
    EXPECT_TRUE(Shelf()->JudgeMax());
}

// If the second wake-up handed the effect back again, the pool could give one object to both later
// sleepers. The comparison of the two effects at the end would catch that.
TEST_F(PorterTest, APorterWokenTwiceHandsItsSleepEffectBackOnce) {
    game::PorterControl* porter = Porter();
    game::FarmerControl* farmer = Farmer();
    porter->AdddizzyFx();
    ASSERT_NE(porter->FxDizzy, nullptr);
    EXPECT_TRUE(porter->IsAsleep());
    porter->RemovedizzyFx();
    Run(0.5f);
    porter->RemovedizzyFx(); // the player's axe, within the wake-up
    EXPECT_EQ(porter->porterCondition, game::PorterCondition::Sleep) << "still waking up";

    // Two sleepers later each have an effect of their own.
    porter->AdddizzyFx();
    farmer->AdddizzyFx();
    ASSERT_NE(porter->FxDizzy, nullptr);
    ASSERT_NE(farmer->FxDizzy, nullptr);
    EXPECT_NE(porter->FxDizzy, farmer->FxDizzy);
    EXPECT_EQ(porter->FxDizzy->parent(), porter->gameObject());
    EXPECT_EQ(farmer->FxDizzy->parent(), farmer->gameObject());
}

TEST_F(PorterTest, ASleepingPorterTouchedByThePlayerWakesAndHeadsForAShelfAfterItsWakeUp) {
    game::PorterControl* porter = Porter();
    // The load gives it something to bring to a shelf, which is why Display is the condition
    // expected after waking.
    porter->IsCarryChocolate(3);
    porter->AdddizzyFx();
    Run(1.0f);
    PlaceAt(porter->transform().position());
    // Waking has two stages: IsAsleep turns false and the effect goes at once, while
    // porterCondition stays Sleep until WakeUpSeconds have passed.
    EXPECT_FALSE(porter->IsAsleep()) << "slapped awake at once";
    EXPECT_EQ(porter->FxDizzy, nullptr);
    EXPECT_EQ(porter->porterCondition, PorterCondition::Sleep);
    EXPECT_TRUE(RunUntil([&] { return porter->porterCondition == PorterCondition::Display; },
                         game::PorterControl::WakeUpSeconds + 0.1f));
    Run(2 * kFrame);
    EXPECT_NEAR(glm::distance(porter->m_Agent->destination(), StandPoint(1, 0)), 0.0f, 0.01f)
        << "on its way to the shelf with room";
}
