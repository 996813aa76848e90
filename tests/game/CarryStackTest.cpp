/*
 * Checks what the character carries, chocolates in five slots or a crate of cocoa, and the
 * messages sent when that changes. The fixture starts a session, steps it until the character
 * exists and subscribes a Listener, so a test calls PlayerControl and compares its state with the
 * recorded messages. A crate first flies and counts as carried only once it has landed. Carrying
 * chocolate hides the axe, and removing the last one does not bring it back, while emptying a
 * crate leaves it showing.
 */
#include "support/Session.h"

#include "game/core/Send.h"
#include "game/factory/ChocolateEndControl.h"
#include "game/harvest/PlayerControl.h"
#include "game/world/PlayerMgr.h"

#include <gtest/gtest.h>

#include <vector>

using game::PlayerCondition;
using testing_support::kFrame;
using testing_support::StartSession;

namespace {

// Records what the carry stack announces.
struct Listener {
    std::vector<int> cocoa;
    std::vector<std::vector<int>> chocolate;
    void OnCocoa(game::MsgPayload p) { cocoa.push_back(p.GetInt(0)); }
    void OnChocolate(game::MsgPayload p) {
        std::vector<int> v;
        for (size_t i = 0; i < p.size(); ++i)
            v.push_back(p.GetInt(i));
        chocolate.push_back(v);
    }
};

struct CarryStackTest : ::testing::Test {
    std::unique_ptr<app::GameSession> session = StartSession();
    game::PlayerControl* pc = nullptr;
    Listener heard;

    CarryStackTest() {
        session->Step(kFrame);
        session->Step(kFrame); // the character's components have started
        pc = game::PlayerMgr::Instance().playerControl;
        // Subscribed only now, so messages from the session's first frames are not recorded.
        game::Send::RegisterMsg(game::SendType::ChocoaCarryChange,
                                game::BroadcastCallBack::Of(&heard, &Listener::OnCocoa));
        game::Send::RegisterMsg(game::SendType::ChocolateNumChange,
                                game::BroadcastCallBack::Of(&heard, &Listener::OnChocolate));
    }
    // heard is declared after session and so is destroyed first; unsubscribing here keeps messages
    // sent during the session's teardown from reaching it.
    ~CarryStackTest() override {
        game::Send::UnregisterMsg(game::SendType::ChocoaCarryChange,
                                  game::BroadcastCallBack::Of(&heard, &Listener::OnCocoa));
        game::Send::UnregisterMsg(game::SendType::ChocolateNumChange,
                                  game::BroadcastCallBack::Of(&heard, &Listener::OnChocolate));
    }
    void Run(float seconds) {
        // Rounds to whole frames at 60 a second: 0.25 s gives 15 steps and 0.3 s gives 18. Without
        // the 0.5 a product just below a whole number would lose a frame.
        for (int f = 0; f < static_cast<int>(seconds * 60 + 0.5f); ++f)
            session->Step(kFrame);
    }
};

} // namespace

TEST_F(CarryStackTest, CharacterStartsWithFreeHandsAndAxe) {
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->playerCondition, PlayerCondition::CutTree);
    ASSERT_NE(pc->axe, nullptr);
    EXPECT_TRUE(pc->axe->activeSelf());
    EXPECT_EQ(pc->ChocolateEnds.size(), 5u);
    EXPECT_EQ(pc->cocoaSum.size(), 10u);
    EXPECT_FALSE(pc->Box->activeSelf());
}

TEST_F(CarryStackTest, StackHoldsFiveAndRefusesASixthSilently) {
    for (int n = 0; n < 5; ++n)
        pc->IsCarryChocolate(3);
    EXPECT_EQ(pc->nowChocolateNum(), 5);
    EXPECT_TRUE(pc->SearchChocolateMax());
    EXPECT_FALSE(pc->axe->activeSelf());
    // Cleared so that anything recorded below can only come from the sixth call.
    heard.chocolate.clear();
    pc->IsCarryChocolate(5);
    EXPECT_EQ(pc->nowChocolateNum(), 5);
    EXPECT_TRUE(heard.chocolate.empty());
    EXPECT_EQ(heard.chocolate.size(), 0u);
}

TEST_F(CarryStackTest, RemovingFromTheMiddleShiftsSlotsDown) {
    for (int code : {3, 5, 3})
        pc->IsCarryChocolate(code);
    // One entry per slot, 0 for an empty one; here code 3 is sent as 1 and code 5 as 2.
    EXPECT_EQ(heard.chocolate.back(), (std::vector<int>{1, 2, 1, 0, 0}));
    ASSERT_TRUE(pc->GetEndChocolatebh2D(3));
    // The first match goes: 3, 5, 3 becomes 5, 3, where taking the last would leave 3, 5. The
    // slots behind it move down by one and the third is hidden.
    pc->RemoveChocolate(3);
    EXPECT_EQ(pc->chocoNum, (std::vector<int>{5, 3}));
    EXPECT_EQ(pc->chocolateEndControls[0]->bh, 5);
    EXPECT_EQ(pc->chocolateEndControls[1]->bh, 3);
    EXPECT_FALSE(pc->ChocolateEnds[2]->activeSelf());
    EXPECT_EQ(heard.chocolate.back(), (std::vector<int>{2, 1, 0, 0, 0}));
}

TEST_F(CarryStackTest, RemovingTheLastChocolateFreesTheHandsButLeavesTheAxeHidden) {
    pc->IsCarryChocolate(7);
    pc->RemoveChocolate(7);
    EXPECT_EQ(heard.chocolate.back(), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(pc->playerCondition, PlayerCondition::CutTree);
    EXPECT_FALSE(pc->axe->activeSelf());
    heard.chocolate.clear();
    pc->RemoveChocolate(7); // nothing carried: nothing happens
    EXPECT_TRUE(heard.chocolate.empty());
    pc->SetNowChocolateNum(0); // same value: nothing sent
    EXPECT_TRUE(heard.chocolate.empty());
}

TEST_F(CarryStackTest, CrateFliesLandsAndEmptiesWithItsMessages) {
    pc->AddBox(pc->transform().position() + glm::vec3(3, 0, 0), 10);
    EXPECT_EQ(pc->playerCondition, PlayerCondition::CarryFlyCocoa);
    EXPECT_TRUE(pc->IsCrateFlying());
    EXPECT_FALSE(pc->JudgeCarry()) << "a flying crate is not yet carried";
    pc->AddBox(pc->transform().position(), 4); // a second hand-over while one flies is refused
    Run(0.25f);
    EXPECT_TRUE(heard.cocoa.empty());
    // 15 + 18 frames make 0.55 s, enough for the crate to land. The message goes out on landing
    // and says 10, so the refused crate of 4 added nothing.
    Run(0.3f);
    EXPECT_EQ(heard.cocoa, (std::vector<int>{10}));
    EXPECT_EQ(pc->playerCondition, PlayerCondition::CarryCocoa);
    EXPECT_TRUE(pc->Box->activeSelf());
    EXPECT_EQ(pc->cocoaNum, 10);
    EXPECT_TRUE(pc->JudgeCarry());

    pc->UseBox({2, 0, -17});
    EXPECT_EQ(heard.cocoa, (std::vector<int>{10, 0}));
    EXPECT_EQ(pc->cocoaNum, 10) << "kept for the intake to read";
    EXPECT_EQ(pc->playerCondition, PlayerCondition::CutTree);
    EXPECT_FALSE(pc->Box->activeSelf());
    EXPECT_TRUE(pc->axe->activeSelf());
}

TEST_F(CarryStackTest, EmptyingAFlyingCrateLandsItFirst) {
    pc->AddBox(pc->transform().position() + glm::vec3(3, 0, 0), 6);
    Run(0.1f);
    // Lands the crate at once, with no frame run, so the 6 is sent before UseBox sends the 0.
    pc->flybox->Complete(); // what the intake does with a crate still in the air
    pc->UseBox({2, 0, -17});
    EXPECT_EQ(heard.cocoa, (std::vector<int>{6, 0}));
}
