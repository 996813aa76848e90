/*
 * Follows customers through a visit: arriving, taking chocolate from a shelf, turning to the
 * counter, and leaving happy or sad. Spawning tests let the customer manager run or drive its
 * timer by hand, while the others stop it and place single customers at a shelf's stand point.
 * Stock decides whether a customer fills its hands, and with no one at the till a full one stays
 * queued, which is how the give-up case is reached. Several tests keep a customer's pointer after
 * it is recycled, which works because the pool keeps the object.
 */
#include "support/MarketSession.h"

#include "game/core/LocalSave.h"
#include "game/currency/CurrencyMgr.h"

#include "engine/core/Random.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <set>

using game::CustomerControl;
using game::CustomerFace;
using game::CustomerSearchCdt;
using testing_support::kFrame;
using testing_support::MarketSession;

namespace {

struct CustomerTest : MarketSession {
    // Shelves are bought from kind 1 up to `total` in all, and the guide has ended.
    void BootWithShelves(int total) {
        std::map<std::string, int> stored = {{"ENDNOW", 1}, {"COUNTERLV", 1}};
        int left = total;
        for (int k = 1; k <= 5; ++k) {
            // Each kind is filled to its maximum before the next one gets a shelf. With maxima of
            // three, a total of five would store 3 for kind 1 and 2 for kind 2.
            const int n = std::min(left, game::MarketMgr::ShelfMax[static_cast<size_t>(k - 1)]);
            stored["CHOCOLATENUM" + std::to_string(k)] = n;
            left -= n;
            // The first kind that is not full ends the row, so later kinds get no saved value at
            // all.
            if (n < game::MarketMgr::ShelfMax[static_cast<size_t>(k - 1)])
                break;
        }
        Boot(stored);
    }
    // A new customer is appended to the end of the list, so the list must not be empty when this
    // is called.
    CustomerControl* Newest() {
        return customers().CustomerSum.back()->GetComponent<CustomerControl>();
    }
    std::string NeedText(CustomerControl* c) {
        // Kinds count from 1 and the icon list from 0.
        engine::GameObject* icon = c->DialogNeedList[static_cast<size_t>(c->chocolateBh - 1)];
        return icon->Find("num")->GetComponent<engine::Text>()->text;
    }
};

} // namespace

TEST_F(CustomerTest, NoCustomerInTheFirstFiveSecondsThenOneEveryTenWantingOneOfKindOne) {
    Boot();
    Run(4.9f);
    EXPECT_EQ(customers().spawned, 0);
    // The limit of 4.9 + 11 s only bounds the first arrival; the ten-second interval is measured
    // from the moment it really happened.
    ASSERT_TRUE(RunUntil([&] { return customers().spawned == 1; }, 11.0f));
    const double first = session->engine().time().time;
    CustomerControl* c = Newest();
    EXPECT_EQ(c->chocolateBh, 1);
    EXPECT_EQ(c->chocolateMaxNum, 1) << "before the guide ends a customer wants one piece";
    ASSERT_TRUE(RunUntil([&] { return customers().spawned == 2; }, 11.0f));
    EXPECT_NEAR(session->engine().time().time - first, 10.0, 0.1);
    const glm::vec3 p = c->transform().position();
    EXPECT_GT(p.z, game::CustomerControl::MarketBoundaryZ) << "spawned outside the market";
}

// A number of shelves, the customer limit that goes with it, and the largest count a customer may
// want there.
struct Cap {
    int shelves;
    int cap;
    int mostWanted;
};

class CustomerCapTest : public CustomerTest, public ::testing::WithParamInterface<Cap> {};

TEST_P(CustomerCapTest, CapAndCountsGrowWithTheShelvesBought) {
    BootWithShelves(GetParam().shelves);
    Run(kFrame);
    EXPECT_EQ(customers().CustomerNumMax, GetParam().cap);
    std::set<int> counts;
    // The wanted count varies from customer to customer, so many are drawn to meet both ends of
    // the range. Each is recycled at once to keep the list from filling up.
    for (int i = 0; i < 60; ++i) {
        customers().AddCustomer();
        counts.insert(Newest()->chocolateMaxNum);
        Newest()->RecycleCustomer();
    }
    // The set is sorted, so its first and last entries are the smallest and largest count drawn: 2
    // to 4 with twelve shelves, 2 to 5 with fourteen.
    EXPECT_EQ(*counts.begin(), 2);
    EXPECT_EQ(*counts.rbegin(), GetParam().mostWanted);
}

INSTANTIATE_TEST_SUITE_P(Shelves, CustomerCapTest,
                         ::testing::Values(Cap{1, 3, 3}, Cap{12, 9, 4}, Cap{14, 10, 5},
                                           Cap{16, 11, 5}));

TEST_F(CustomerTest, AtTheCapNobodyIsSpawnedAndTheTimerStillStartsOver) {
    BootMarket(1, 1);
    Run(kFrame);
    const int cap = customers().CustomerNumMax;
    for (int i = 0; i < cap; ++i)
        customers().AddCustomer();
    // With the opening delay gone and the timer at its maximum, a spawn is due on the very next
    // frame and only the cap can prevent it.
    customers().waitTime = 0.0f;
    customers().nowTime = customers().maxTime;
    Run(kFrame);
    EXPECT_EQ(static_cast<int>(customers().CustomerSum.size()), cap);
    // The timer went back to about zero although nobody was spawned.
    EXPECT_LT(customers().nowTime, 0.1f);
}

TEST_F(CustomerTest, ReusedCustomerCarriesNothingOfItsLastVisit) {
    BootMarket(1, 1);
    NoSpawning();
    Stock(1, 0, 3);
    CustomerControl* c = Customer(StandPoint(1, 0), 1, 2);
    ASSERT_TRUE(RunUntil([&] { return c->chocolateNowNum == 2; }, 2.0f));
    // Another second lets the visit go on beyond the shelf, so there is more state that recycling
    // has to clear.
    Run(1.0f);
    engine::GameObject* body = c->gameObject();
    c->RecycleCustomer();
    EXPECT_FALSE(body->activeSelf());

    customers().AddCustomer();
    // The checks below read through the old pointer, so they mean something only if the same
    // object came back.
    ASSERT_EQ(customers().CustomerSum.back(), body) << "the pool hands the same object out";
    // A spawned customer picks its own wish; fixing it at three pieces of kind 1, worth 10 each,
    // makes the expected 30 certain.
    c->ChangeNeed(1, 3);
    Run(kFrame);
    EXPECT_EQ(c->chocolateNowNum, 0);
    EXPECT_EQ(c->chocolateMaxNum, 3);
    EXPECT_EQ(c->GiveMoneyNum, 30);
    EXPECT_EQ(c->customerSearchCdt, CustomerSearchCdt::Chocolate);
    EXPECT_EQ(c->customerFace, CustomerFace::None);
    EXPECT_EQ(NeedText(c), "0/3");
    for (engine::GameObject* hand : c->ChocolateEnd)
        EXPECT_FALSE(hand->activeSelf()) << "empty hands";
    EXPECT_EQ(market().counterControl->IsQueued(c), false);
}

TEST_F(CustomerTest, CustomerHoldingPartWaitsForStockWhileOneHoldingNoneLeavesSad) {
    BootMarket(1, 1);
    NoSpawning();
    Stock(1, 0, 1);
    CustomerControl* partly = Customer(StandPoint(1, 0), 1, 3);
    ASSERT_TRUE(RunUntil([&] { return partly->chocolateNowNum == 1; }, 2.0f));
    // The second customer appears only once the first holds the single piece, so it is sure to
    // find the shelf empty.
    CustomerControl* empty = Customer(StandPoint(1, 0) + glm::vec3(0.5f, 0, 0), 1, 3);
    ASSERT_TRUE(
        RunUntil([&] { return empty->customerSearchCdt == CustomerSearchCdt::Home; }, 8.0f));
    EXPECT_EQ(empty->customerFace, CustomerFace::Sad);
    // Far longer than the eight seconds within which the empty-handed customer had to leave.
    Run(20.0f);
    EXPECT_EQ(partly->customerSearchCdt, CustomerSearchCdt::Chocolate) << "it waits for stock";
    // Two pieces are just what is missing: one in hand and three wanted.
    Stock(1, 0, 2);
    EXPECT_TRUE(
        RunUntil([&] { return partly->customerSearchCdt == CustomerSearchCdt::Counter; }, 6.0f));
}

TEST_F(CustomerTest, FullHandsTurnToTheCounterNextFrameAndAskForAPlaceTheFrameAfter) {
    BootMarket(1, 1);
    NoSpawning();
    Stock(1, 0, 1);
    CustomerControl* c = Customer(StandPoint(1, 0), 1, 1);
    ASSERT_TRUE(RunUntil([&] { return c->chocolateNowNum == 1; }, 2.0f));
    // The wait may end before or after the customer's own update in that frame. Stepping only if
    // it has not turned yet puts both cases at the same point for the checks that follow.
    if (c->customerSearchCdt == CustomerSearchCdt::Chocolate)
        Run(kFrame);
    EXPECT_EQ(c->customerSearchCdt, CustomerSearchCdt::Counter);
    EXPECT_FALSE(market().counterControl->IsQueued(c));
    Run(kFrame);
    EXPECT_TRUE(market().counterControl->IsQueued(c));
}

TEST_F(CustomerTest, LeavingCustomerIsPutAwayOnlyAtACheckNearTheExit) {
    BootMarket(1, 1);
    NoSpawning();
    CustomerControl* c = Customer({30.0f, 0.0f, 0.0f}, 1, 1);
    // The object is kept because its active flag is what tells that the customer was put away.
    engine::GameObject* body = c->gameObject();
    c->GoHome();
    Run(3.0f);
    EXPECT_TRUE(body->activeSelf()) << "near the exit, but the next check is 5 s away";
    EXPECT_LT(glm::length(body->transform().position() - game::CustomerControl::ExitPoint), 3.0f);
    // 3 s have passed, so a limit of 2.5 s reaches 5.5 s and takes in the check at 5 s.
    ASSERT_TRUE(RunUntil([&] { return !body->activeSelf(); }, 2.5f));
    EXPECT_EQ(customers().recycled, 1);
}

TEST_F(CustomerTest, CustomerThatGetsNoFurtherGivesUpSadAndLeavesEveryList) {
    BootMarket(1, 1);
    NoSpawning();
    Stock(1, 0, 1);
    CustomerControl* c = Customer(StandPoint(1, 0), 1, 1);
    ASSERT_TRUE(RunUntil([&] { return market().counterControl->IsQueued(c); }, 3.0f));
    // Nobody works the counter during this time, so the customer stands in the queue without
    // getting any further.
    Run(game::CustomerControl::GiveUpSeconds);
    EXPECT_TRUE(c->gaveUp);
    EXPECT_EQ(c->customerSearchCdt, CustomerSearchCdt::Home);
    EXPECT_EQ(c->customerFace, CustomerFace::Sad) << "nobody served it";
    EXPECT_FALSE(market().counterControl->IsQueued(c));
    EXPECT_TRUE(Till(0)->CustomerSum.empty());
    // The player comes to the till only after the customer gave up; any earlier and it would be
    // served.
    PlaceAt(SellerSpot(0));
    const int gold = game::CurrencyMgr::Instance().Gold();
    // Long enough for a whole checkout, had the till still known the customer.
    Run(6.0f);
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), gold) << "a customer that left never pays";
}
