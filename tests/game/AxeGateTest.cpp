/*
 * Walks the character through the gate at the back door and checks when the axe appears. Leaving
 * at a smaller z than on entering shows the axe, leaving at a larger one hides it. StandAt gives a
 * position one frame, so a crossing has to stand outside, inside and outside again for the trigger
 * to see both ends.
 */
#include "support/Session.h"

#include "game/harvest/AttrackControl.h"
#include "game/harvest/AxeControl.h"
#include "game/harvest/PlayerControl.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/Engine.h"

#include <gtest/gtest.h>

using testing_support::kFrame;
using testing_support::StartSession;

namespace {

struct AxeGateTest : ::testing::Test {
    std::unique_ptr<app::GameSession> session = StartSession();
    game::PlayerControl* pc = nullptr;
    glm::vec3 gate{0.0f};

    AxeGateTest() {
        // Two frames let the session's components start before playerControl is read.
        session->Step(kFrame);
        session->Step(kFrame);
        pc = game::PlayerMgr::Instance().playerControl;
        auto gates = engine::Engine::Current().FindObjectsOfType<game::AxeControl>();
        EXPECT_EQ(gates.size(), 1u) << "the back door carries the axe gate";
        if (!gates.empty())
            gate = gates[0]->transform().position();
    }
    // Puts the character at a z across the gate and lets the triggers see it.
    void StandAt(float dz) {
        game::PlayerMgr::Instance().Player->transform().SetPosition({gate.x, 0, gate.z + dz});
        session->Step(kFrame);
    }
};

} // namespace

TEST_F(AxeGateTest, CrossingTowardsMinusZShowsTheAxeTowardsPlusZHidesIt) {
    ASSERT_NE(pc, nullptr);
    StandAt(-2);
    StandAt(0);
    StandAt(2); // into the market
    EXPECT_FALSE(pc->axe->activeSelf());
    StandAt(0);
    StandAt(-2); // out towards the garden
    EXPECT_TRUE(pc->axe->activeSelf());
}

TEST_F(AxeGateTest, LeavingAtTheEntryDepthChangesNothing) {
    StandAt(-2);
    StandAt(0);
    // Hidden by hand while inside, so an exit wrongly taken as one towards minus z would bring it
    // back.
    pc->AxeActive(false);
    // Out sideways, at the same depth it came in.
    game::PlayerMgr::Instance().Player->transform().SetPosition({gate.x + 5, 0, gate.z});
    session->Step(kFrame);
    EXPECT_FALSE(pc->axe->activeSelf());
}

TEST_F(AxeGateTest, CarryingTheGateIgnoresThePlayerAndSwitchesChoppingOff) {
    // Crossing towards minus z shows the axe when the hands are free; with a chocolate carried it
    // must stay hidden.
    pc->IsCarryChocolate(3);
    StandAt(-2);
    StandAt(0);
    StandAt(2);
    StandAt(0);
    StandAt(-2);
    EXPECT_FALSE(pc->axe->activeSelf()) << "the stack keeps the axe away";
    EXPECT_FALSE(pc->attrackControl->CanAttrack);
}
