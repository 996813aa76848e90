/*
 * Plays the checkout counters of a booted market: buying a counter on its pad, queueing customers,
 * taking payment, upgrading the counter and handing it to a seller. A test boots the market with
 * chosen progress, puts the player on a pad or a seller's spot, lets game time run, and then reads
 * gold, saved values and UI state. Payment tests share one path: a customer with full hands is
 * queued, walks to its place, and is served while someone works the counter, which sends it Home.
 * Tests that follow particular customers call NoSpawning first, so no others compete for the
 * queue.
 */
#include "support/MarketSession.h"

#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/currency/CurrencyMgr.h"
#include "game/market/IncomeNumControl.h"
#include "game/ui/BattleWindow.h"

#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <vector>

using game::CounterCondition;
using game::CurrencyMgr;
using game::CustomerControl;
using game::CustomerSearchCdt;
using game::LocalSave;
using testing_support::kFrame;
using testing_support::MarketSession;

namespace {

// The purchase tests run just this long after stepping on a pad, so the counter has to be bought
// within this time.
constexpr float kFirstTick = 0.25f + 2 * kFrame;

struct CounterTest : MarketSession {
    // A customer that has what it wants and asks for a queue place from now on.
    CustomerControl* FullHanded(int kind, int count, const glm::vec3& at = {3.0f, 0.0f, -6.5f}) {
        // Holding the full count with the hand marked full, the customer skips the shelves and
        // heads straight for the counter.
        CustomerControl* c = Customer(at, kind, count);
        c->chocolateNowNum = count;
        c->customerHandCdt = game::CustomerHandCdt::full;
        return c;
    }
    // Queues the customer and waits until it stands at its place.
    void QueueAndWalk(CustomerControl* c) {
        // A failed ASSERT leaves only this helper and the calling test goes on, so a customer that
        // never queues also shows up in the caller's later checks.
        ASSERT_TRUE(RunUntil([&] { return market().counterControl->IsQueued(c); }, 8.0f));
        // Walking and checkout share these four seconds: if a seller already works the counter,
        // the customer may be served before this returns.
        Run(4.0f);
    }
    int Gold() { return CurrencyMgr::Instance().Gold(); }
};

} // namespace

TEST_F(CounterTest, FirstCounterIsBoughtForNothingOnItsPadAndOpensSellerSlotOne) {
    BootMarket(1, 0);
    ASSERT_TRUE(Counter(0)->Lock->activeSelf());
    PlaceAt(Counter(0)->Lock->transform().position() + glm::vec3(0, 0, 0.3f));
    Run(kFirstTick);
    EXPECT_EQ(market().counterLv(), 1);
    EXPECT_EQ(Counter(0)->counterCondition, CounterCondition::UnLock);
    EXPECT_TRUE(Counter(0)->UnLock->activeSelf());
    EXPECT_FALSE(Counter(0)->Lock->activeSelf());
    // The first counter costs nothing, and buying it stores 1000 as the price of the next one,
    // which the test below sees charged.
    EXPECT_EQ(LocalSave::GetInt("COUNTERMONEY", -1), 1000);
    EXPECT_EQ(game::BattleWindow::Instance()->LockSellerNum(), 1);
    EXPECT_EQ(Gold(), 50);
    EXPECT_FALSE(Counter(1)->Lock->activeSelf()) << "one shelf bought: the second waits";
}

TEST_F(CounterTest, SecondCounterPadAsksTheRaisedPriceOnceItShows) {
    BootMarket(6, 1);
    ASSERT_TRUE(Counter(1)->Lock->activeSelf());
    // 1500 covers the price of 1000 once and leaves 500, so a second charge could not go
    // unnoticed.
    CurrencyMgr::Instance().SetGold(1500);
    PlaceAt(Counter(1)->Lock->transform().position() + glm::vec3(0, 0, 0.3f));
    Run(kFirstTick);
    EXPECT_EQ(market().counterLv(), 2);
    EXPECT_EQ(Gold(), 500);
    EXPECT_EQ(CurrencyMgr::Instance().ledger.Spending("CounterLockTrigger").lifetime, 1000);
}

TEST_F(CounterTest, QueuesHoldThreeEachCounterZerosFirstAndTheRestAskAgain) {
    BootMarket(6, 2);
    NoSpawning();
    std::vector<CustomerControl*> seven;
    // Seven customers for two queues of three leave exactly one without a place. They stand 0.2
    // apart, from x = -0.5 to 0.7.
    for (int i = 0; i < 7; ++i)
        seven.push_back(FullHanded(1, 2, {-0.5f + 0.2f * i, 0.0f, -3.0f}));
    Run(0.2f); // each one's first queue request comes on the frame after it turns to the counter
    game::CounterControl* checkout = market().counterControl;
    EXPECT_EQ(checkout->customerControl1.size(), 3u);
    EXPECT_EQ(checkout->customerControl2.size(), 3u);
    int waiting = 0;
    for (CustomerControl* c : seven)
        waiting += !checkout->IsQueued(c);
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(checkout->GetCustomerPos(seven.front()), nullptr) << "never queued twice";
}

// A saved counter level and the gold a purchase worth 120 brings at it: 120 at level 0, 180 at
// level 1 (rate 1.5), 360 at level 4 (rate 3).
struct Rate {
    int level;
    int paid;
};

class CounterPaymentTest : public CounterTest, public ::testing::WithParamInterface<Rate> {};

TEST_P(CounterPaymentTest, FrontCustomerPaysThePriceRateTimesItsPurchase) {
    // The level is put in the save before boot, so the counter has to load its price rate from
    // there instead of getting it through the upgrade pad.
    BootMarket(1, 1, {{"COUNTERMPLOYLV0", GetParam().level}});
    NoSpawning();
    CustomerControl* c = FullHanded(3, 4);
    ASSERT_EQ(c->GiveMoneyNum, 120);
    QueueAndWalk(c);
    PlaceAt(SellerSpot(0));
    const int before = Gold();
    ASSERT_TRUE(RunUntil([&] { return c->customerSearchCdt == CustomerSearchCdt::Home; }, 7.0f));
    EXPECT_EQ(Gold() - before, GetParam().paid);
    // The upgrade panel's figure is the share of its purchase the customer really paid.
    EXPECT_EQ(Till(0)->speedText->text,
              "Price:\n" + std::to_string(GetParam().paid * 100 / 120) + "%");
    EXPECT_EQ(CurrencyMgr::Instance().ledger.Earning("counter0").lifetime, GetParam().paid);
    EXPECT_TRUE(Till(0)->onceAddMoney);
    EXPECT_EQ(c->customerFace, game::CustomerFace::Happy);
    // Six seconds is longer than a whole five-second checkout, so a second payment by the same
    // customer would show up in the gold.
    Run(6.0f);
    EXPECT_EQ(Gold() - before, GetParam().paid) << "served once, paid once";
}

INSTANTIATE_TEST_SUITE_P(Levels, CounterPaymentTest,
                         ::testing::Values(Rate{0, 120}, Rate{1, 180}, Rate{4, 360}));

TEST_F(CounterTest, CheckoutPausesWhileNobodyWorksTheCounterAndGoesOnFromThere) {
    BootMarket(1, 1);
    NoSpawning();
    CustomerControl* c = FullHanded(1, 2);
    QueueAndWalk(c);
    PlaceAt(SellerSpot(0));
    Run(2.5f);
    const float halfway = Till(0)->nowtime;
    EXPECT_GT(halfway, 2.0f);
    EXPECT_TRUE(Till(0)->percent->activeSelf());
    PlaceAway();
    Run(3.0f);
    EXPECT_NEAR(Till(0)->nowtime, halfway, 0.05f) << "the progress waits for the player";
    EXPECT_FALSE(Till(0)->percent->activeSelf());
    EXPECT_EQ(c->customerSearchCdt, CustomerSearchCdt::Counter);
    // Only the rest of the five seconds is allowed, plus half a second of slack. With 2.4 s done
    // the limit is 3.1 s, too short for a checkout that starts again from zero.
    PlaceAt(SellerSpot(0));
    EXPECT_TRUE(RunUntil([&] { return c->customerSearchCdt == CustomerSearchCdt::Home; },
                         5.0f - halfway + 0.5f));
}

// Prices climb by 100 a level: 1000 gold drops to 800 after the first visit and to 500 after the
// second, and 400 is saved as the next price. Labels count from one, so level 1 reads "lv 2".
TEST_F(CounterTest, UpgradePadBuysOneLevelPerVisit) {
    BootMarket(1, 1);
    CurrencyMgr::Instance().SetGold(1000);
    engine::GameObject* pad = Till(0)->gameObject()->Find("upLv");
    PlaceAt(pad->transform().position());
    EXPECT_TRUE(Till(0)->UIRoot->activeSelf());
    Run(1.0f);
    EXPECT_EQ(Till(0)->CountEmployLv(), 1);
    EXPECT_EQ(Gold(), 800);
    EXPECT_FLOAT_EQ(Till(0)->priceRate, 1.5f);
    EXPECT_EQ(Till(0)->LvText->text, "lv 2");
    EXPECT_EQ(Till(0)->speedText->text, "Price:\n150%");
    // Leaving the pad ends the visit. The second level is bought only after the player steps off
    // and on again, though the first stay lasted a full second.
    PlaceAway();
    EXPECT_FALSE(Till(0)->UIRoot->activeSelf());
    PlaceAt(pad->transform().position());
    Run(1.0f);
    EXPECT_EQ(Till(0)->CountEmployLv(), 2);
    EXPECT_EQ(Gold(), 500);
    EXPECT_EQ(LocalSave::GetInt("COUNTERMPLOYLV0", -1), 2);
    EXPECT_EQ(LocalSave::GetInt("COUNTEREMPLOYMONEY0", -1), 400);
    EXPECT_TRUE(Till(0)->lvSum[2]->activeSelf());
    EXPECT_FALSE(Till(0)->lvSum[0]->activeSelf());
}

TEST_F(CounterTest, TopLevelShowsMaxAndChargesNoMore) {
    BootMarket(1, 1, {{"COUNTERMPLOYLV0", 4}});
    EXPECT_TRUE(Till(0)->endLv());
    EXPECT_TRUE(Till(0)->maxUI->activeSelf());
    CurrencyMgr::Instance().SetGold(5000);
    PlaceAt(Till(0)->gameObject()->Find("upLv")->transform().position());
    Run(1.0f);
    EXPECT_EQ(Gold(), 5000);
    EXPECT_EQ(Till(0)->LvText->text, "lv 5");
}

TEST_F(CounterTest, SellerWorksItsCounterForGoodAndServesFasterFromLevelTwo) {
    BootMarket(1, 1);
    NoSpawning();
    Till(0)->SetSellerLevel(3);
    EXPECT_FLOAT_EQ(Till(0)->speed, 2.2f);
    CustomerControl* c = FullHanded(1, 1);
    // Nobody stands at the seller's spot, so the seller alone must finish the checkout within the
    // helper's four-second wait. At the normal five seconds it would not be done.
    QueueAndWalk(c);
    EXPECT_EQ(c->customerSearchCdt, CustomerSearchCdt::Home) << "served with nobody else there";
    // The player stepping on and off the spot must not end the seller's work, as it does at a
    // counter without one.
    PlaceAt(SellerSpot(0));
    PlaceAway();
    EXPECT_EQ(Till(0)->counterUnLockCondition, game::CounterUnLockCondition::Working);
}

TEST_F(CounterTest, PaidAmountRisesOverTheCounterForASecond) {
    BootMarket(1, 1, {{"COUNTERMPLOYLV0", 4}});
    NoSpawning();
    CustomerControl* c = FullHanded(3, 4);
    QueueAndWalk(c);
    PlaceAt(SellerSpot(0));
    ASSERT_TRUE(RunUntil([&] { return c->customerSearchCdt == CustomerSearchCdt::Home; }, 7.0f));
    // One more frame lets the number appear before it is looked up.
    Run(kFrame);
    auto* income = Till(0)->InCome->GetComponentInChildren<game::IncomeNumControl>();
    ASSERT_NE(income, nullptr);
    EXPECT_EQ(income->text->text, "360");
    // The two runs straddle one second: the number still shows at about 0.9 s and is gone by about
    // 1.1 s. The pointer stays usable because the pool parks the object instead of destroying it.
    Run(0.9f);
    EXPECT_TRUE(income->gameObject()->activeSelf());
    Run(0.2f);
    EXPECT_FALSE(income->gameObject()->activeSelf()) << "back in the pool after a second";
}
