/*
 * Tests the rack at the end of a factory line: pieces fly in and fill its slots, and the player or
 * porters in the sign zone take them away. A test opens the lines with BootOpen, fills a rack,
 * places whoever is to receive and runs time, then compares the count, the sign, the slots shown
 * and what is carried. Hand-overs come in ticks of about a quarter of a second, so the lengths of
 * the runs decide how many pieces can move.
 */
#include "support/FactoryWorld.h"

#include "game/market/MarketMgr.h"
#include "game/ui/BattleWindow.h"

#include "engine/ui/UI.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

struct PickupTest : FactoryWorld {
    // Pieces of line k's kind arriving at its pickup all at once, then landing in the rack.
    void Fill(int k, int n) {
        for (int i = 0; i < n; ++i)
            Pickup(k)->AddChorolate(Pickup(k)->transform().position() + glm::vec3(2, 0, 0),
                                    2 * k + 1);
        // Long enough for the pieces to land, so counts are settled when Fill returns.
        Run(0.6f);
    }
    std::string Sign(int k) {
        auto* t = Pickup(k)->gameObject()->Find("sign/num")->GetComponent<engine::Text>();
        return t->text;
    }
    // Counts the slot objects that are switched on, not nowNum, so the display is checked apart
    // from the count.
    int SlotsShown(int k) {
        int n = 0;
        for (engine::GameObject* slot : Pickup(k)->productionSum)
            n += slot->activeSelf() ? 1 : 0;
        return n;
    }
    bool ShelfTipShowing() { return game::BattleWindow::Instance()->tip[1] != nullptr; }
};

} // namespace

TEST_F(PickupTest, FullRackTurnsArrivalsAwayEvenThoseAlreadyInFlight) {
    BootOpen(1);
    Fill(1, 19);
    ASSERT_EQ(Pickup(1)->nowNum, 19);
    // Two pieces leave the belt while the rack has room for one: the second is refused when
    // it lands, so the count never passes the slots.
    Fill(1, 2);
    // The rack holds 20: one of the two pieces fits and the other adds to refusedNum.
    EXPECT_EQ(Pickup(1)->nowNum, 20);
    EXPECT_EQ(Pickup(1)->refusedNum, 1);
    EXPECT_EQ(SlotsShown(1), 20);
    Fill(1, 1);
    EXPECT_EQ(Pickup(1)->nowNum, 20);
    EXPECT_EQ(Pickup(1)->refusedNum, 2);
    EXPECT_EQ(Sign(1), "20");
}

TEST_F(PickupTest, HandOverTakesTheTopSlotAtOnceAndShowsItOnTheBackOnArrival) {
    BootOpen(1);
    Fill(1, 5);
    PlaceAt(SignZone(1));
    // Stops at the first piece; a fixed run could let a second tick pass and upset the counts
    // below.
    ASSERT_TRUE(RunUntil([&] { return player()->nowChocolateNum() == 1; }, 1.0f));
    EXPECT_EQ(Pickup(1)->nowNum, 4);
    EXPECT_EQ(Sign(1), "4");
    // Five pieces fill slots 0 to 4, so the one taken is at index 4.
    EXPECT_FALSE(Pickup(1)->productionSum[4]->activeSelf());
    EXPECT_TRUE(Pickup(1)->productionSum[3]->activeSelf());
    EXPECT_FALSE(player()->ChocolateEnds[0]->activeSelf()) << "still in the air";
    PlaceAt(kAway);
    // Time for the piece to land, and for another tick if the zone still served the player.
    Run(0.5f);
    EXPECT_TRUE(player()->ChocolateEnds[0]->activeSelf());
    EXPECT_EQ(player()->nowChocolateNum(), 1) << "off the zone, the hand-over stops";
}

TEST_F(PickupTest, HandsHoldingACrateTakeNoChocolate) {
    BootOpen(1);
    Fill(1, 5);
    player()->AddBox(player()->transform().position(), 10);
    PlaceAt(SignZone(1));
    // Covers several ticks, so an empty hand is a refusal and not a matter of waiting.
    Run(1.5f);
    EXPECT_EQ(Pickup(1)->nowNum, 5);
    EXPECT_EQ(player()->nowChocolateNum(), 0);
}

TEST_F(PickupTest, KindTheMarketDoesNotSellYetIsHeldBackWithOneHintAVisit) {
    BootOpen(3);
    Fill(3, 4);
    PlaceAt(SignZone(3));
    Run(0.3f);
    EXPECT_TRUE(ShelfTipShowing());
    // Staying on shows the hint no more and hands nothing over.
    Run(3.0f);
    EXPECT_FALSE(ShelfTipShowing());
    EXPECT_EQ(Pickup(3)->nowNum, 4);
    EXPECT_EQ(player()->nowChocolateNum(), 0);
    // A new visit hints again.
    PlaceAt(kAway);
    PlaceAt(SignZone(3));
    Run(0.3f);
    EXPECT_TRUE(ShelfTipShowing());
    // Once kind 3 has a shelf, its chocolate is handed over.
    game::MarketMgr::Instance().ChangeChocolateNum(2, 1);
    // The player has not left the zone, so the market is asked again during the visit. Index 2 is
    // kind 3, and 0.3 s allows one piece.
    Run(0.3f);
    EXPECT_EQ(player()->nowChocolateNum(), 1);
    EXPECT_EQ(Pickup(3)->nowNum, 3);
}

TEST_F(PickupTest, LineOnesChocolateIsHandedOverBeforeTheMarketOpens) {
    BootOpen(1);
    game::MarketMgr::Instance().ChangeChocolateNum(0, -1);
    Fill(1, 2);
    PlaceAt(SignZone(1));
    Run(0.6f);
    EXPECT_EQ(player()->nowChocolateNum(), 2);
    EXPECT_FALSE(ShelfTipShowing());
}

TEST_F(PickupTest, EachPorterOfTheLineWithRoomGetsOnePieceATick) {
    BootOpen(2);
    Fill(2, 2);
    StandInPorter* a = Porter(2, 3, SignZone(2));
    StandInPorter* b = Porter(2, 3, SignZone(2));
    StandInPorter* c = Porter(2, 3, SignZone(2));
    StandInPorter* other = Porter(1, 3, SignZone(2));
    // Lets the zone take in the porters before hand-overs are counted.
    Frames(2);
    EXPECT_EQ(Pickup(2)->porterControls.size(), 3u) << "a porter of another line is not served";
    // Just over one tick, so no porter can get two pieces; two pieces among three porters leave
    // the last with none.
    Run(0.26f);
    EXPECT_EQ(a->carried, (std::vector<int>{5}));
    EXPECT_EQ(b->carried, (std::vector<int>{5}));
    EXPECT_TRUE(c->carried.empty()) << "the rack ran dry";
    EXPECT_TRUE(other->carried.empty());
    EXPECT_EQ(Pickup(2)->nowNum, 0);
    // Porters are served whatever kind the market sells.
    Fill(2, 1);
    Run(0.25f);
    // The single new piece goes to the first porter again, not on to the one who missed out.
    EXPECT_EQ(a->carried.size(), 2u);
}

TEST_F(PickupTest, FullPorterIsSkippedAndTheNextOneServed) {
    BootOpen(1);
    Fill(1, 3);
    // The second argument is the room left: 0 makes this porter full from the start.
    StandInPorter* full = Porter(1, 0, SignZone(1));
    StandInPorter* next = Porter(1, 2, SignZone(1));
    Frames(2);
    Run(0.6f);
    EXPECT_TRUE(full->carried.empty());
    EXPECT_EQ(next->carried.size(), 2u);
    // The second porter has room for two of the three pieces, so one stays behind.
    EXPECT_EQ(Pickup(1)->nowNum, 1);
}
