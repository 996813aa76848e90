// The whole market loop through the joystick alone: the player carries a piece of chocolate (as
// the pickup hands it over) through the back door to the first shelf, a customer the manager
// spawns on its own takes it, queues at the first counter, is served while the player stands in
// the work zone, pays and walks out to be put away.
#include "support/MarketSession.h"

#include "game/currency/CurrencyMgr.h"
#include "game/world/PlayerMgr.h"

#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using game::CurrencyMgr;
using game::CustomerControl;
using game::CustomerSearchCdt;
using game::GoldLedger;
using testing_support::kFrame;
using testing_support::MarketSession;

namespace {

struct MarketLoopTest : MarketSession {
    const glm::vec2 stick{540.0f, 600.0f};
    bool pressed = false;

    glm::vec3 PlayerAt() { return game::PlayerMgr::Instance().Player->transform().position(); }

    // Steers with the joystick through the way points, a drag towards the next one each frame;
    // false when it does not get there in time.
    bool WalkThrough(const std::vector<glm::vec3>& points, float limitSeconds = 20.0f) {
        for (const glm::vec3& p : points) {
            const bool there = RunUntil(
                [&] {
                    const glm::vec3 at = PlayerAt();
                    const glm::vec2 d{p.x - at.x, p.z - at.z};
                    if (glm::length(d) < 0.25f)
                        return true;
                    if (!pressed) {
                        engine::EventSystem::PointerDown(stick);
                        pressed = true;
                    }
                    // Screen up is +z; a short drag near the point walks slowly onto it.
                    const float reach = std::min(100.0f, 40.0f * glm::length(d) + 12.0f);
                    engine::EventSystem::PointerDrag(stick + glm::normalize(d) * reach);
                    return false;
                },
                limitSeconds);
            if (!there)
                return false;
        }
        if (pressed)
            engine::EventSystem::PointerUp(stick);
        pressed = false;
        Run(2 * kFrame);
        return true;
    }

    void ExpectLedgerBalances() {
        const GoldLedger& ledger = CurrencyMgr::Instance().ledger;
        EXPECT_EQ(ledger.opening() + ledger.Total(GoldLedger::Side::Earned) -
                      ledger.Total(GoldLedger::Side::Spent),
                  CurrencyMgr::Instance().Gold());
    }
};

} // namespace

TEST_F(MarketLoopTest, CarriedChocolateIsBoughtQueuedServedAndPaidForAtTheCounter) {
    BootMarket(1, 1);
    ASSERT_EQ(Shelf(1, 0)->displayGoodsCondition, game::DisplayGoodsCondition::UnLock);
    Carry({1});
    ASSERT_EQ(player()->nowChocolateNum(), 1);

    // Through the back door and up the main aisle to the first shelf's stand point.
    ASSERT_TRUE(WalkThrough({{0.6f, 0, -12.5f}, {0.6f, 0, -9.8f}, StandPoint(1, 0)}))
        << "stuck at " << PlayerAt().x << ", " << PlayerAt().z;
    ASSERT_TRUE(RunUntil([&] { return Stack(1, 0)->nowNum == 1; }, 2.0f));
    EXPECT_EQ(player()->nowChocolateNum(), 0);

    // Round the queue lane's end to the seller's spot behind the desk.
    ASSERT_TRUE(WalkThrough({{1.0f, 0, -9.6f}, {6.5f, 0, -9.6f}, SellerSpot(0)}))
        << "stuck at " << PlayerAt().x << ", " << PlayerAt().z;

    // The first customer comes after the spawn delay and the first spawn period, wanting one
    // piece of kind 1 while the guide is on.
    CustomerControl* buyer = nullptr;
    ASSERT_TRUE(RunUntil(
        [&] {
            for (engine::GameObject* go : customers().CustomerSum)
                if (auto* c = go->GetComponent<CustomerControl>(); c && c->chocolateNowNum > 0)
                    buyer = c;
            return buyer != nullptr;
        },
        60.0f));
    EXPECT_EQ(buyer->chocolateBh, 1);
    EXPECT_EQ(Stack(1, 0)->nowNum, 0) << "the piece went to the customer";
    EXPECT_EQ(Stack(1, 0)->nowTureNum, 0);

    const int before = CurrencyMgr::Instance().Gold();
    ASSERT_TRUE(
        RunUntil([&] { return buyer->customerSearchCdt == CustomerSearchCdt::Home; }, 40.0f))
        << "queued: " << market().counterControl->IsQueued(buyer);
    EXPECT_EQ(CurrencyMgr::Instance().Gold() - before, 10) << "kind 1 x 1 piece x 10";
    EXPECT_EQ(CurrencyMgr::Instance().ledger.Earning("counter0").run, 10);
    EXPECT_EQ(buyer->customerFace, game::CustomerFace::Happy);
    ExpectLedgerBalances();

    // Out through the exit door to the side road, and back into the pool (which empties its
    // hands, whether or not the object is handed out again at once).
    const int putAway = customers().recycled;
    ASSERT_TRUE(RunUntil([&] { return buyer->chocolateNowNum == 0; }, 40.0f))
        << "left standing at " << buyer->transform().position().x << ", "
        << buyer->transform().position().z;
    EXPECT_GT(customers().recycled, putAway);
    EXPECT_EQ(CurrencyMgr::Instance().Gold() - before, 10) << "paid once";
    ExpectLedgerBalances();
}
