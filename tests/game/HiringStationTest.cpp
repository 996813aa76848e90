/*
 * Tests the hiring stations of porters, farmers and sellers directly, without the panel or gold:
 * setting a level on a station creates its worker, and later levels change that worker's pace and
 * load or the rate of its counter. The fixture boots a session and steps it once, since the
 * workers are placed in the world that frame builds. Stations are built in the test bodies from a
 * slot number that starts at 1, and what they store is read back through the session.
 */
#include "support/Session.h"

#include "game/harvest/GardenMgr.h"
#include "game/workers/EmployFarmerControl.h"
#include "game/workers/EmployPorterControl.h"
#include "game/workers/EmploySellerControl.h"
#include "game/workers/FarmerControl.h"
#include "game/workers/PorterControl.h"
#include "game/workers/SellerCounter.h"

#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <vector>

using testing_support::kFrame;

namespace {

struct HiringStationTest : ::testing::Test {
    // Member initialisers run before the constructor body, so the session exists by the time the
    // body steps its first frame.
    std::unique_ptr<app::GameSession> session = testing_support::StartSession();
    HiringStationTest() { session->Step(kFrame); }

    int CopiesUnderGarden(const std::string& name) const {
        int n = 0;
        for (auto& child : game::GardenMgr::Instance().GardenF->children())
            if (child->name == name && child->activeSelf())
                ++n;
        return n;
    }
    static bool HasLevelUpBurst(const engine::GameObject* worker) {
        for (auto& child : worker->children())
            if (child->name == "levelUp(Clone)" && child->activeSelf())
                return true;
        return false;
    }
};

// Stands in for a counter and keeps the rates in the order they arrive. It does not call the base
// class, so only the station's calls are seen.
struct RateProbe : game::SellerCounter {
    std::vector<float> rates;
    void SetCheckoutRate(float rate) override { rates.push_back(rate); }
};

} // namespace

TEST_F(HiringStationTest, APorterIsHiredOnceAndEachLevelRaisesItsLoadAndPace) {
    game::EmployPorterControl slot(1);
    slot.SetPorterEmployLv(1);
    slot.SetPorterEmployLv(1); // the same level again makes no second porter
    EXPECT_EQ(CopiesUnderGarden("porter(Clone)"), 1);
    ASSERT_NE(slot.porterControl, nullptr);
    ASSERT_NE(slot.m_Agent, nullptr);
    EXPECT_EQ(slot.porterControl->bh, 1);
    EXPECT_EQ(slot.porterControl->maxNum, 1);
    EXPECT_FLOAT_EQ(slot.m_Agent->speed, 3.5f);
    EXPECT_EQ(session->store().GetInt("PORTEREMPLOYLV1", -1), 1);
    // Already the price of the next step, level 1 to 2; the hire itself cost 200.
    EXPECT_EQ(session->store().GetInt("PORTEREMPLOYMONEY1", -1), 600);

    slot.SetPorterEmployLv(2);
    slot.SetPorterEmployLv(3);
    EXPECT_EQ(slot.porterControl->maxNum, 3);
    EXPECT_FLOAT_EQ(slot.m_Agent->speed, 4.5f);
    EXPECT_EQ(slot.PorterEmployMoney(), 1500);
    session->Step(kFrame); // the load label is written once the porter has started
    EXPECT_EQ(slot.porterControl->capatxt->text, "0/3");

    // The burst follows 0.7 s after the raise.
    for (int f = 0; f < 30; ++f)
        session->Step(kFrame);
    // 31 frames have run since the last raise, and 46 by the next check; the 0.7 s delay ends
    // between the two.
    EXPECT_FALSE(HasLevelUpBurst(slot.Porter));
    for (int f = 0; f < 15; ++f)
        session->Step(kFrame);
    EXPECT_TRUE(HasLevelUpBurst(slot.Porter));

    // Five is the porter's cap, so 9 has to be ignored as a whole: clamping it would leave level 5
    // and not 3.
    slot.SetPorterEmployLv(9); // above the cap
    slot.SetPorterEmployLv(0); // a hired worker is never dismissed
    EXPECT_EQ(slot.PorterEmployLv(), 3);
    EXPECT_EQ(session->store().GetInt("PORTEREMPLOYLV1", -1), 3);
}

TEST_F(HiringStationTest, AFarmerStartsAtTheGardenGateWithItsNumber) {
    game::EmployFarmerControl slot(2);
    EXPECT_EQ(slot.FarmerEmployMoney(), 300);
    slot.SetFarmerEmployLv(1);
    ASSERT_NE(slot.Farmer, nullptr);
    EXPECT_EQ(slot.Farmer->transform().position(), glm::vec3(-18.0f, 0.0f, -20.0f));
    EXPECT_EQ(slot.Farmer->tag, "Player");
    EXPECT_EQ(slot.Farmer->layer, 7);
    ASSERT_NE(slot.farmerControl, nullptr);
    EXPECT_EQ(slot.farmerControl->bh, 2);
    ASSERT_NE(slot.farmerControl->Box, nullptr);
    EXPECT_FALSE(slot.farmerControl->Box->activeSelf()); // no crate on its back yet
    EXPECT_EQ(slot.farmerControl->CocoaSum.size(), 10u);
}

TEST_F(HiringStationTest, ASellersLevelSetsItsCountersRate) {
    game::EmploySellerControl first(1);
    game::EmploySellerControl second(2);
    RateProbe counter;
    first.counterUnLockTrigger = &counter;
    first.SetSellerEmployLv(1);
    EXPECT_TRUE(counter.rates.empty()); // level 1 works at the counter's own base rate
    first.SetSellerEmployLv(2);
    first.SetSellerEmployLv(3);
    // Two calls for three levels: the hire sent none, and each raise sent one.
    ASSERT_EQ(counter.rates.size(), 2u);
    EXPECT_FLOAT_EQ(counter.rates[0], 1.8f);
    EXPECT_FLOAT_EQ(counter.rates[1], 2.2f);
    EXPECT_TRUE(first.IsMax());
    EXPECT_EQ(first.SellerEmployMoney(), 0);

    second.SetSellerEmployLv(1);
    ASSERT_NE(first.Seller, nullptr);
    ASSERT_NE(second.Seller, nullptr);
    EXPECT_EQ(first.Seller->transform().position(), glm::vec3(6.5f, 0.0f, -9.3f));
    EXPECT_EQ(second.Seller->transform().position(), glm::vec3(6.5f, 0.0f, -5.65f));
    // The second seller's prices are 1.5 times the first's, so its step from level 1 costs 2500 *
    // 1.5 = 3750.
    EXPECT_EQ(second.SellerEmployMoney(), 3750);
}
