// A business that runs by itself: a store with the garden's first tree, line 1, kind 1's first
// shelf and the first counter, one farmer, one porter and one seller hired and no gold, left
// alone for half an hour of play with no input at all.
#include "support/Session.h"

#include "game/core/LocalSave.h"
#include "game/currency/CurrencyMgr.h"
#include "game/market/MarketMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/workers/EmployFarmerControl.h"
#include "game/workers/EmployPorterControl.h"
#include "game/workers/EmploySellerControl.h"
#include "game/workers/FarmerControl.h"
#include "game/workers/PorterControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using testing_support::kFrame;

namespace {

// The longest a worker sleeps before it wakes by itself.
constexpr float kLongestSleep = 15.0f;

// How long a worker has slept in one go, and the longest so far.
struct SleepWatch {
    float now = 0.0f;
    float longest = 0.0f;
    int sleeps = 0;
    void Frame(bool asleep) {
        if (asleep) {
            if (now == 0.0f)
                ++sleeps;
            now += kFrame;
            longest = std::max(longest, now);
        } else {
            now = 0.0f;
        }
    }
};

TEST(WorkersRunTest, HalfAnHourAloneTheWalletGrowsTheLedgerHoldsAndEveryWorkerWakes) {
    auto session = testing_support::StartSession();
    ASSERT_NE(session, nullptr);
    const std::vector<std::pair<const char*, int>> store = {
        {"GARDENLV", 1},        {"EMPLOYOBJ", 1},
        {"FACTORYLV", 1},       {"ISLOCK1", 0},
        {"CHOCOLATENUM1", 1},   {"CHOCOLATEMONEY1", 80},
        {"CHOCOLATENUM2", 0},   {"CHOCOLATEMONEY2", 500},
        {"COUNTERLV", 1},       {"COUNTERMONEY", 1000},
        {"LOCKPORTERNUM", 1},   {"LOCKSELLERNUM", 1},
        {"FARMEREMPLOYLV1", 1}, {"PORTEREMPLOYLV1", 1},
        {"SELLEREMPLOYLV1", 1}, {"Gold", 0}};
    for (const auto& [key, value] : store)
        game::LocalSave::SetInt(key, value);
    session->Step(kFrame);
    ASSERT_TRUE(session->InPlay()) << session->FailedStartupStep();

    game::BattleWindow* hud = game::BattleWindow::Instance();
    ASSERT_NE(hud, nullptr);
    auto* farmer = hud->employFarmerControls.at(0)->farmerControl;
    auto* porter = hud->employPorterControls.at(0)->porterControl;
    ASSERT_NE(farmer, nullptr);
    ASSERT_NE(porter, nullptr);
    ASSERT_NE(hud->employSellerControls.at(0)->Seller, nullptr);
    game::CurrencyMgr& wallet = game::CurrencyMgr::Instance();
    ASSERT_EQ(wallet.Gold(), 0);

    SleepWatch farmerSleep, porterSleep;
    int deliveries = 0, unloads = 0;
    bool hadBox = false;
    int carried = 0;
    constexpr int kFrames = 30 * 60 * 60;
    for (int f = 0; f < kFrames; ++f) {
        session->Step(kFrame);
        farmerSleep.Frame(farmer->IsAsleep());
        porterSleep.Frame(porter->IsAsleep());
        deliveries += hadBox && !farmer->hasBox;
        hadBox = farmer->hasBox;
        unloads += porter->nowNum < carried;
        carried = porter->nowNum;
    }

    // Cocoa went in, chocolate came out and customers paid the seller's counter.
    EXPECT_GT(deliveries, 10) << "crates the farmer brought to the intake";
    EXPECT_GT(unloads, 10) << "pieces the porter put on the shelf";
    EXPECT_GT(wallet.Gold(), 0);
    const game::GoldLedger& ledger = wallet.ledger;
    EXPECT_EQ(ledger.Expected(), wallet.Gold()) << "opening + earned - spent is the wallet";
    EXPECT_GT(ledger.Total(game::GoldLedger::Side::Earned), 0);

    // Each fell asleep now and then, and none slept past its time.
    for (const auto& [name, watch] : {std::pair{"farmer", farmerSleep}, {"porter", porterSleep}}) {
        EXPECT_GT(watch.sleeps, 0) << name;
        EXPECT_LE(watch.longest, kLongestSleep + 2 * kFrame) << name;
    }
}

} // namespace
