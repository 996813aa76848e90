// A player hammering the screen at random while the market runs: a thousand pointer events a
// second on a market with stocked shelves, customers coming and going and the pads in reach.
// Nothing may crash, the wallet must stay accounted for by the ledger, and no customer may be
// left standing past its give-up time.
#include "support/MarketSession.h"

#include "game/currency/CurrencyMgr.h"
#include "game/market/DisplayGoodsRoot.h"

#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <random>

using game::CurrencyMgr;
using game::CustomerControl;
using game::GoldLedger;
using testing_support::kFrame;
using testing_support::MarketSession;

namespace {

struct MarketFuzzTest : MarketSession {};

} // namespace

TEST_F(MarketFuzzTest, RandomPointerStormKeepsTheLedgerAndLeavesNobodyStranded) {
    // Enough gold to buy whatever the storm walks onto; a store without a ledger opens it at
    // the wallet it finds.
    BootMarket(3, 1, {{"ENDNOW", 1}, {"Gold", 3000}});
    ASSERT_EQ(CurrencyMgr::Instance().ledger.opening(), 3000);
    // Among the shelves, the counter, its work zone and the next pads.
    PlaceAt({1.5f, 0.0f, -7.0f});
    std::mt19937 rng(20261225);
    std::uniform_real_distribution<float> x(-50.0f, 1130.0f), y(-50.0f, 1970.0f);
    std::uniform_int_distribution<int> kind(0, 2);
    // Ten minutes of 1,000 events a second, spread over the frames to the event.
    constexpr int kSeconds = 600;
    constexpr int kEventsPerSecond = 1000;
    for (int f = 0; f < kSeconds * 60; ++f) {
        const int events = (f + 1) * kEventsPerSecond / 60 - f * kEventsPerSecond / 60;
        for (int e = 0; e < events; ++e) {
            const glm::vec2 at{x(rng), y(rng)};
            switch (kind(rng)) {
            case 0:
                engine::EventSystem::PointerDown(at);
                break;
            case 1:
                engine::EventSystem::PointerDrag(at);
                break;
            default:
                engine::EventSystem::PointerUp(at);
                break;
            }
        }
        if (f % 120 == 0 && player()->nowChocolateNum() < 5)
            Carry({1}); // as the pickup hands it over
        if (f % 60 == 0)
            for (int j = 0; j < market().chocolateNum()[0]; ++j)
                if (Stack(1, j)->nowTureNum < 4)
                    Stack(1, j)->GetChocolateView(Stack(1, j)->transform().position(), 2);
        session->Step(kFrame);
    }
    engine::EventSystem::PointerUp({540, 600});
    Run(1.0f);

    const GoldLedger& ledger = CurrencyMgr::Instance().ledger;
    EXPECT_EQ(ledger.Expected(), CurrencyMgr::Instance().Gold());
    // The cap is 4 with three shelves: more than that came, so the first ones did not stay.
    EXPECT_GT(customers().spawned, customers().CustomerNumMax);
    EXPECT_EQ(customers().spawned - customers().recycled,
              static_cast<int>(customers().CustomerSum.size()));
    for (engine::GameObject* go : customers().CustomerSum) {
        const auto* c = go->GetComponent<CustomerControl>();
        ASSERT_NE(c, nullptr);
        EXPECT_LT(c->waited, CustomerControl::GiveUpSeconds) << go->Path();
        EXPECT_LE(c->chocolateNowNum, c->chocolateMaxNum);
    }
    for (const auto& ini : market().nowShelfs)
        for (const game::DisplayGoodsRoot* stack : ini.ShelfSum)
            EXPECT_LE(stack->nowNum, stack->nowTureNum);
}
