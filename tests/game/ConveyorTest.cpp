/*
 * Runs the factory's belts and checks that pieces reach the right line, at the right pace and with
 * the right look, and that none goes missing. Tests boot a world with some lines open, put pieces
 * on the main belt or let the intake release them, and step time until a condition holds. A piece
 * rides the main belt, waits in a line's buffer, takes the branch through the mold and ends at the
 * pickup. Pieces come from a pool, so one object can serve several rides.
 */
#include "support/FactoryWorld.h"

#include "game/factory/ConveyorMgr.h"

#include "engine/core/Engine.h"
#include "engine/spline/Spline.h"
#include "engine/spline/SplineFollower.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

struct ConveyorTest : FactoryWorld {
    game::ConveyorMgr& conveyor() { return game::ConveyorMgr::Instance(); }

    // A piece for line `shunt` put on the main belt at the first corner, riding fast.
    game::ChocolateControl* OnMainBelt(int shunt, float speed = 5.0f) {
        engine::Spline* main = conveyor().Spline(1);
        const glm::vec3 start = main->Evaluate(0.0);
        game::ChocolateControl* piece = game::ChocolateControl::Launch(main, start, start, speed);
        piece->ShuntNum = shunt;
        return piece;
    }
    int InPickups() {
        int n = 0;
        // Only active lines with a displayControl are counted. Pieces in flight or turned away are
        // included, so that they do not drop out of the balance.
        for (int k = 1; k <= 5; ++k)
            if (Line(k)->displayControl && Line(k)->gameObject()->activeInHierarchy())
                n += Pickup(k)->nowNum + Pickup(k)->inFlight + Pickup(k)->refusedNum;
        return n;
    }
    int InBuffers() {
        int n = 0;
        for (int k = 1; k <= 5; ++k)
            if (Line(k)->gameObject()->activeInHierarchy() && !Line(k)->isLock())
                n += Buffer(k)->nowNum;
        return n;
    }
};

} // namespace

TEST_F(ConveyorTest, EachLineTakesItsOwnPiecesAndTheLastOpenLineTakesEveryOther) {
    BootOpen(3);
    Run(0.5f);
    // Line 2's pieces pass line 1 along the main belt; line 3, the last one open, takes
    // whatever reaches it, even a piece meant for a line still locked.
    for (int shunt : {1, 2, 2, 3, 3, 3, 4}) {
        OnMainBelt(shunt);
        // Half a second at speed 5 puts 2.5 units between pieces.
        Run(0.5f);
    }
    ASSERT_TRUE(RunUntil([&] { return PiecesOnBelts().empty() && InBuffers() == 0; }, 60.0f));
    // Empty belts do not mean that the pickups are done: pieces may still be in flight, and the
    // counts below read nowNum alone.
    Run(1.0f);
    EXPECT_EQ(Pickup(1)->nowNum, 1);
    EXPECT_EQ(Pickup(2)->nowNum, 2);
    EXPECT_EQ(Pickup(3)->nowNum, 4);
    EXPECT_EQ(conveyor().piecesRetired, 0);
    // Each pickup's chocolate is its line's kind.
    EXPECT_EQ(Pickup(3)->DecreaseChorolate(player()->ChocolateEnds[0]), 7);
}

namespace {

struct BufferPace {
    int moldLv;
    float speed;
};

struct BufferPaceTest : ConveyorTest, ::testing::WithParamInterface<BufferPace> {};

} // namespace

TEST_P(BufferPaceTest, BufferLetsItsPiecesOntoTheBranchAtTheMoldsPace) {
    const BufferPace p = GetParam();
    BootOpen(3, {{"MOLDERMPLOYLV3", p.moldLv}});
    Run(0.1f);
    game::ContainersControl* buffer = Buffer(3);
    // Filled by hand, with the timer at zero, so the pace does not depend on when pieces arrive.
    buffer->nowNum = 4;
    buffer->nowTime = 0.0f;
    std::vector<double> releases;
    std::vector<game::ChocolateControl*> released;
    int held = 4;
    RunUntil(
        [&] {
            // Notes one entry per frame however far the count fell, so four entries also show that
            // the pieces left one at a time.
            if (buffer->nowNum < held) {
                held = buffer->nowNum;
                releases.push_back(session->engine().time().time);
                for (game::ChocolateControl* piece : PiecesOnBelts())
                    if (std::find(released.begin(), released.end(), piece) == released.end())
                        released.push_back(piece);
            }
            return buffer->nowNum == 0;
        },
        20.0f);
    ASSERT_EQ(releases.size(), 4u);
    // The gap is 3 units of travel plus one frame: 3.0 s at speed 1.0, about 2.31 s at 1.3 and
    // 1.875 s at 1.6, before the frame is added. The wait for the first release is not compared.
    for (size_t i = 1; i < releases.size(); ++i)
        EXPECT_NEAR(releases[i] - releases[i - 1], 3.0 / p.speed + testing_support::kFrame, 0.02);
    for (game::ChocolateControl* piece : released) {
        EXPECT_EQ(piece->splineFollower->spline(), conveyor().Spline(6));
        EXPECT_NEAR(piece->splineFollower->followSpeed, p.speed, 1e-5);
        EXPECT_EQ(piece->ShuntNum, 3) << "a released piece is its line's";
    }
}

INSTANTIATE_TEST_SUITE_P(MoldLevels, BufferPaceTest,
                         ::testing::Values(BufferPace{0, 1.0f}, BufferPace{2, 1.3f},
                                           BufferPace{4, 1.6f}));

TEST_F(ConveyorTest, PieceFromThePoolStartsRawAndKeepsNothingOfItsLastRide) {
    BootOpen(1);
    game::ChocolateControl* piece = OnMainBelt(3);
    // Look 7 and the rotation are traces that the next launch has to wipe.
    piece->ChangeCondition(7);
    piece->ChangRotate(true);
    engine::GameObject* marker = piece->EndTrans;
    piece->RecObj();
    EXPECT_FALSE(piece->gameObject()->activeSelf());
    EXPECT_FALSE(marker->activeSelf());

    game::ChocolateControl* again = OnMainBelt(0);
    ASSERT_EQ(again, piece) << "the parked piece is handed out again";
    EXPECT_EQ(again->nowbh, 0);
    EXPECT_EQ(again->ShuntNum, 0);
    for (size_t i = 0; i < again->condition.size(); ++i)
        EXPECT_EQ(again->condition[i]->activeSelf(), i == 0) << "look " << i;
    EXPECT_EQ(again->transform().localEulerAngles(), glm::vec3(0));
    EXPECT_EQ(again->EndTrans, marker);
    EXPECT_EQ(again->splineFollower->distance(), 0.0);
}

TEST_F(ConveyorTest, PieceIsRoastedOnTheFirstBeltAndFinishedAtTheMiddleOfTheMold) {
    BootOpen(1, {{"COCOANUM", 1}});
    // One cocoa puts exactly one piece on the belts, so index 0 can only be that piece.
    ASSERT_EQ(PiecesOnBelts().size(), 1u);
    game::ChocolateControl* piece = PiecesOnBelts()[0];
    EXPECT_EQ(piece->nowbh, 0);
    ASSERT_TRUE(RunUntil([&] { return piece->transform().position().x > 11.0f; }, 10.0f));
    EXPECT_EQ(piece->nowbh, 1) << "roasted";
    // Through the buffer and onto line 1's branch; the released piece is watched at the mold.
    ASSERT_TRUE(RunUntil(
        [&] {
            return !PiecesOnBelts().empty() && PiecesOnBelts()[0]->splineFollower->spline() ==
                                                   game::ConveyorMgr::Instance().Spline(2);
        },
        30.0f));
    // Fetched again, because the piece that leaves the buffer need not be the object that went in.
    piece = PiecesOnBelts()[0];
    EXPECT_EQ(piece->nowbh, 1);
    const float moldX = Mold(1)->transform().position().x;
    // Start values far off the belts: -99 means not finished yet, and fails the lower bound below
    // if the look never changes.
    float lastRoasted = 99.0f, firstFinished = -99.0f;
    RunUntil(
        [&] {
            const float x = piece->transform().position().x;
            if (piece->nowbh == 1)
                lastRoasted = x;
            else if (firstFinished < -90.0f)
                firstFinished = x;
            // The branch runs towards smaller x, so the watch ends one unit past the mold.
            return x < moldX - 1.0f;
        },
        10.0f);
    EXPECT_EQ(piece->nowbh, 3) << "kind 1's chocolate";
    // The press sees where the piece stood when the frame began: within a frame's travel.
    EXPECT_GT(lastRoasted, moldX - 1.0f / 60 - 1e-3f) << "not finished before the middle";
    EXPECT_LT(firstFinished, moldX);
    EXPECT_GT(firstFinished, moldX - 0.05f) << "finished right as it passes the middle";
}

TEST_F(ConveyorTest, EveryPieceReleasedIsAccountedForUnderFullLoad) {
    // All five lines at the roaster's top speed: the most pieces in flight the rules allow,
    // pickups filling up and turning pieces away.
    BootOpen(5, {{"COCOANUM", 100}, {"ROASTERMPLOYLV", 4}});
    const float dt = 1.0f / 30;
    for (int second = 0; second < 90; ++second) {
        Run(1.0f, dt);
        const int onBelts = static_cast<int>(PiecesOnBelts().size());
        ASSERT_EQ(Intake()->piecesReleased, onBelts + InBuffers() + InPickups())
            << "after " << second + 1 << " s";
    }
    // The balance would also hold with pieces stuck on the way; this shows that some reached the
    // last line.
    EXPECT_GT(Pickup(5)->nowNum, 0);
}
