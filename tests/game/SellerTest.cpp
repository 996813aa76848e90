/*
 * These tests run a whole market world and watch when the first counter counts as worked: after a
 * seller is hired, after a restart with a stored seller level, and while a farmer stands in the
 * seller's place. The shared session supplies the world, its characters and the clock, and the
 * checks read the counter's state, worker count and speed.
 */
#include "support/WorkersSession.h"

#include <gtest/gtest.h>

using game::CounterUnLockCondition;
using game::CustomerControl;
using game::CustomerSearchCdt;

namespace {

struct SellerTest : testing_support::WorkersSession {
    // Sends a customer with full hands to the counter, waits up to eight seconds for it to join
    // the queue, then gives it four more to settle there.
    CustomerControl* QueuedCustomer() {
        CustomerControl* c = Customer({3.0f, 0.0f, -6.5f}, 1, 1);
        c->chocolateNowNum = 1;
        c->customerHandCdt = game::CustomerHandCdt::full;
        // An ASSERT would not compile here, because it returns without a value and this function
        // returns a pointer.
        EXPECT_TRUE(RunUntil([&] { return market().counterControl->IsQueued(c); }, 8.0f));
        Run(4.0f);
        return c;
    }
};

} // namespace

TEST_F(SellerTest, HiringASellerWithACustomerQueuedServesItFiveSecondsLater) {
    BootWorld();
    CustomerControl* c = QueuedCustomer();
    ASSERT_EQ(c->customerSearchCdt, CustomerSearchCdt::Counter) << "nobody works the counter";
    SellerSlot().SetSellerEmployLv(1);
    // Checkout may start on the counter's next quarter-second tick, so the limit is one tick and a
    // little slack.
    EXPECT_TRUE(RunUntil([&] { return Till(0)->canUp; }, 0.25f + 0.1f)) << "checkout starts";
    EXPECT_TRUE(RunUntil([&] { return c->customerSearchCdt == CustomerSearchCdt::Home; }, 5.5f));
    EXPECT_EQ(Till(0)->counterUnLockCondition, CounterUnLockCondition::Working);
}

struct RateCase {
    int stored;   // the seller's level before the restart
    int raisedTo; // 0: left as it is
    float rate;   // the counter's checkout rate
};

struct SellerRateTest : SellerTest, ::testing::WithParamInterface<RateCase> {};

TEST_P(SellerRateTest, ASellerHiredBeforeARestartWorksItsCounterAtItsLevelsRate) {
    BootWorld({{"SELLEREMPLOYLV1", GetParam().stored}});
    ASSERT_EQ(SellerSlot().counterUnLockTrigger, Till(0)) << "the counter registered itself";
    // The raise happens while the seller is already at work, so the counter must take over the new
    // rate: stored level 1 raised to 2 gives 1.8.
    if (GetParam().raisedTo > 0)
        SellerSlot().SetSellerEmployLv(GetParam().raisedTo);
    Run(0.5f);
    EXPECT_FLOAT_EQ(Till(0)->speed, GetParam().rate);
    EXPECT_EQ(Till(0)->counterUnLockCondition, CounterUnLockCondition::Working);
    EXPECT_EQ(Till(0)->num, 1) << "the seller counts once, at start and in the zone";
}

INSTANTIATE_TEST_SUITE_P(Levels, SellerRateTest,
                         ::testing::Values(RateCase{1, 0, 1.0f}, RateCase{3, 0, 2.2f},
                                           RateCase{1, 2, 1.8f}));

TEST_F(SellerTest, AFarmerCrossingTheWorkZoneDoesNotWorkTheCounter) {
    BootWorld({{"FARMEREMPLOYLV1", 1}});
    game::FarmerControl* farmer = Farmer();
    // Without speed the farmer stays where it is put instead of walking out of the zone.
    farmer->behaviourSpeed = 0.0f;
    Put(farmer, SellerSpot(0));
    Run(0.5f);
    EXPECT_EQ(Till(0)->num, 0);
    EXPECT_EQ(Till(0)->counterUnLockCondition, CounterUnLockCondition::None);
    Put(farmer, {-1.0f, 0.0f, -12.0f});
    Run(0.5f);
    // Leaving must not lower the count either, since the farmer was never added: it stays 0 and
    // does not become -1.
    EXPECT_EQ(Till(0)->num, 0);
}
