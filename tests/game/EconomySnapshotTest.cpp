#include "support/MarketSession.h"

#include "app/headless/Timeline.h"

#include "game/currency/CurrencyMgr.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryMgr.h"

#include <gtest/gtest.h>

// What the timeline counts at a moment of play: the wallet and the ledger, what is bought, and
// the cocoa and chocolate wherever they are.

namespace {

struct EconomySnapshotTest : testing_support::MarketSession {};

TEST_F(EconomySnapshotTest, CountsWhatIsBoughtAndTheGoodsWhereverTheyAre) {
    BootMarket(2, 1,
               {{"GARDENLV", 2},
                {"FACTORYLV", 1},
                {"CHOCOLATENUM2", 1},
                {"FARMEREMPLOYLV1", 1},
                {"SELLEREMPLOYLV1", 2},
                {"CHOCOLATEMONEY2", game::MarketMgr::ShelfPrice(2, 1)}});
    NoSpawning();
    PlaceAway();
    const auto before = app::EconomySnapshot::Take();
    EXPECT_EQ(before.trees, 2);
    EXPECT_EQ(before.lines, 1);
    EXPECT_EQ(before.shelves, 3);
    EXPECT_EQ(before.counters, 1);
    EXPECT_EQ(before.workers, 2);

    Stock(1, 0, 2);
    const auto stocked = app::EconomySnapshot::Take();
    EXPECT_EQ(stocked.chocolate - before.chocolate, 2) << "on the shelf";
    // Cocoa in the intake and chocolate in hand, counted before a frame can move them on.
    game::FactoryMgr::Instance().factory0Control->AddCocoaNum(3);
    Carry({1, 1});
    const auto after = app::EconomySnapshot::Take();
    EXPECT_EQ(after.cocoa - stocked.cocoa, 3) << "in the intake";
    EXPECT_EQ(after.chocolate - stocked.chocolate, 2) << "in hand";
    EXPECT_EQ(after.gold, game::CurrencyMgr::Instance().Gold());
    EXPECT_EQ(after.served, 0);
}

} // namespace
