#include "support/FactoryWorld.h"

#include "engine/ui/UI.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

struct IntakeTest : FactoryWorld {
    // Hands the player a crate of `count` from the garden's edge, as a tree would.
    void GiveCrate(int count) {
        player()->AddBox(player()->transform().position() + glm::vec3(0, 0, 2), count);
    }
    int Released() { return Intake()->piecesReleased; }
};

} // namespace

TEST_F(IntakeTest, CrateIsTippedInAndWhatTheStoreCannotHoldIsLost) {
    BootOpen(1, {{"COCOANUM", 95}, {"ROASTERMPLOYLV", 0}});
    Intake()->SetCocoaNum(95);
    GiveCrate(12);
    Run(0.6f);
    ASSERT_EQ(player()->playerCondition, game::PlayerCondition::CarryCocoa);
    PlaceAt(kDropZone);
    EXPECT_EQ(Intake()->cocoaNum(), 100);
    EXPECT_EQ(Stored("COCOANUM"), 100);
    EXPECT_EQ(player()->playerCondition, game::PlayerCondition::CutTree) << "the crate is gone";
    EXPECT_EQ(Intake()->cocoaText->text, "100");
}

TEST_F(IntakeTest, CrateStillFlyingOntoTheBackIsDeliveredWhole) {
    BootOpen(1);
    GiveCrate(10);
    ASSERT_EQ(player()->playerCondition, game::PlayerCondition::CarryFlyCocoa);
    PlaceAt(kDropZone);
    EXPECT_GE(Intake()->cocoaNum(), 9) << "ten in, one ground already at most";
    EXPECT_EQ(player()->playerCondition, game::PlayerCondition::CutTree);
    // Walking in again with free hands brings nothing.
    const int before = Intake()->cocoaNum();
    PlaceAt(kAway);
    PlaceAt(kDropZone);
    EXPECT_LE(Intake()->cocoaNum(), before);
}

TEST_F(IntakeTest, FarmerBringsTenWhateverItsCrateShowsAndNothingOnceTipped) {
    BootOpen(1);
    Intake()->SetCocoaNum(0);
    Intake()->ReSetUI();
    auto* farmer = Worker<StandInFarmer>("Player", kDropZone);
    Frames(2);
    EXPECT_EQ(farmer->tipped, 1);
    EXPECT_EQ(Stored("COCOANUM"), 10);
    // Back in the zone with the crate already tipped: nothing more is credited.
    farmer->gameObject()->transform().SetPosition(kAway);
    Frames(2);
    farmer->gameObject()->transform().SetPosition(kDropZone);
    Frames(2);
    EXPECT_EQ(farmer->tipped, 1);
    EXPECT_LE(Stored("COCOANUM"), 10);
    // A porter walking through is no farmer.
    Porter(1, 5, kDropZone);
    Frames(2);
    EXPECT_LE(Stored("COCOANUM"), 10);
}

TEST_F(IntakeTest, OneUnitAtStartIsGroundAndReleasedInTheFirstFrameAndNoMoreFollows) {
    BootOpen(1, {{"COCOANUM", 1}});
    // Both timers start at their limits: the unit and its piece go in the machine's first frame.
    EXPECT_EQ(Stored("COCOANUM"), 0);
    EXPECT_EQ(Released(), 1);
    Run(10.0f);
    EXPECT_EQ(Released(), 1);
    EXPECT_EQ(Intake()->machineCondition, game::MachineCondition::Unlock);
}

namespace {

struct Pace {
    int roasterLv;
    float speed;
};

struct IntakePaceTest : IntakeTest, ::testing::WithParamInterface<Pace> {};

} // namespace

TEST_P(IntakePaceTest, GrindsAUnitASecondAndReleasesAPieceEveryOneAndAHalfAtRoasterSpeed) {
    const Pace p = GetParam();
    BootOpen(1, {{"COCOANUM", 30}, {"ROASTERMPLOYLV", p.roasterLv}});
    const int cocoa0 = Intake()->cocoaNum();
    const int released0 = Released();
    // Six seconds at speed 1: a unit every second and a piece every 1.5 s, each plus a frame.
    Run(6.0f / p.speed);
    EXPECT_NEAR(Intake()->speedRate, p.speed, 1e-5);
    EXPECT_NEAR(cocoa0 - Intake()->cocoaNum(), 6, 1);
    EXPECT_NEAR(Released() - released0, 4, 1);
    // Three units make two pieces, to the end of the store (the frame each tick waits for
    // counts more at speed, and one more piece may follow the last unit).
    Run(40.0f / p.speed);
    EXPECT_EQ(Intake()->cocoaNum(), 0);
    EXPECT_EQ(Stored("COCOANUM"), 0);
    EXPECT_NEAR(Released(), 21, 1);
    EXPECT_EQ(Intake()->machineCondition, game::MachineCondition::Unlock);
}

INSTANTIATE_TEST_SUITE_P(RoasterLevels, IntakePaceTest,
                         ::testing::Values(Pace{0, 1.0f}, Pace{2, 2.6f}, Pace{4, 4.2f}));

TEST_F(IntakeTest, PiecesAreDealtToTheUnlockedLinesInTurn) {
    BootOpen(3, {{"COCOANUM", 20}});
    std::vector<int> lines;
    std::vector<game::ChocolateControl*> seen;
    RunUntil(
        [&] {
            for (game::ChocolateControl* piece : PiecesOnBelts())
                if (piece->nowbh == 0 && std::find(seen.begin(), seen.end(), piece) == seen.end()) {
                    seen.push_back(piece);
                    lines.push_back(piece->ShuntNum);
                }
            return lines.size() >= 6;
        },
        20.0f);
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST_F(IntakeTest, LockedMachineNeitherGrindsNorShowsItsCount) {
    Boot({{"GARDENLV", 1}, {"COCOANUM", 30}});
    Run(5.0f);
    EXPECT_EQ(Intake()->machineCondition, game::MachineCondition::Lock);
    EXPECT_EQ(Intake()->cocoaNum(), 30);
    EXPECT_EQ(Released(), 0);
    EXPECT_EQ(Intake()->cocoaText->text, "0") << "the counter is not refreshed while locked";
    EXPECT_FALSE(Intake()->UnlockMachine->activeSelf());
}
