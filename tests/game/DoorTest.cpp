#include "support/MarketSession.h"

#include "game/market/DoorControl.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"

#include <gtest/gtest.h>

using game::AutoDoorControl;
using game::DoorControl;
using testing_support::kFrame;
using testing_support::MarketSession;

namespace {

// The back door stands at (0.6, 0, -10.5), the front door at (3, 0, 5).
const glm::vec3 kBelowBackDoor{0.6f, 0.0f, -11.8f};
const glm::vec3 kInBackDoor{0.6f, 0.0f, -10.5f};
const glm::vec3 kFarAway{0.0f, 0.0f, -21.0f};

struct DoorTest : MarketSession {
    DoorControl* back = nullptr;
    AutoDoorControl* front = nullptr;
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can use both doors
    // without checking them again.
    void SetUp() override {
        Boot();
        NoSpawning();
        back = session->engine().Find("MainRoad/door(Clone)/BackDoor")->GetComponent<DoorControl>();
        front = session->engine()
                    .Find("MainRoad/door(Clone)/FrontDoor")
                    ->GetComponent<AutoDoorControl>();
        ASSERT_NE(back, nullptr);
        ASSERT_NE(front, nullptr);
    }
    // A stand-in porter: the back door opens for it too.
    engine::GameObject* Porter(const glm::vec3& at) {
        engine::GameObject* go = engine::GameObject::Create("porter");
        go->layer = 7;
        go->tag = "porter";
        auto* body = go->AddComponent<engine::CapsuleCollider>();
        body->isTrigger = true;
        body->radius = 0.3f;
        body->center = {0, 1, 0};
        go->transform().SetPosition(at);
        return go;
    }
};

} // namespace

TEST_F(DoorTest, BackDoorSwingsAwayFromThePlayerAndKeepsItsSideForAPorter) {
    // The player starts at z -11.8 and then moves to -11.1, still short of the door at -10.5, so
    // it clearly comes from the lower-z side.
    PlaceAt(kBelowBackDoor);
    PlaceAt(kInBackDoor + glm::vec3(0, 0, -0.6f));
    EXPECT_TRUE(back->isOpen);
    EXPECT_TRUE(back->animator->GetBool("UpOpen")) << "from the lower-z side it swings up";
    EXPECT_FALSE(back->animator->GetBool("DownOpen"));
    // The porter stands at z -9.5, on the far side. A side chosen anew for each arrival would
    // swing the door the other way.
    Porter(kInBackDoor + glm::vec3(0, 0, 1.0f));
    Run(2 * kFrame);
    EXPECT_EQ(back->num, 2);
    EXPECT_TRUE(back->animator->GetBool("UpOpen"));
    EXPECT_FALSE(back->animator->GetBool("DownOpen"));
}

TEST_F(DoorTest, DoorStaysOpenWhenSomebodyComesBackWithinThreeSeconds) {
    PlaceAt(kInBackDoor);
    PlaceAt(kFarAway);
    Run(2.0f);
    PlaceAt(kInBackDoor);
    // 2 + 2 s is past the three seconds counted from the first departure, so that pending close
    // must have been dropped on the return.
    Run(2.0f);
    EXPECT_TRUE(back->isOpen);
    PlaceAt(kFarAway);
    Run(2.9f);
    EXPECT_TRUE(back->isOpen);
    Run(0.2f);
    EXPECT_FALSE(back->isOpen);
    EXPECT_FALSE(back->animator->GetBool("UpOpen"));
}

TEST_F(DoorTest, AutomaticDoorOpensOnceForTwoCustomersAndClosesAfterTheSecondLeaves) {
    game::CustomerControl* a = Customer({3.0f, 0.0f, 5.0f}, 1, 1);
    EXPECT_TRUE(front->animator->GetBool("Open"));
    game::CustomerControl* b = Customer({3.5f, 0.0f, 5.0f}, 1, 1);
    EXPECT_EQ(front->num, 2);
    a->transform().SetPosition({3.0f, 0.0f, 0.0f});
    // One customer is still in the doorway, so the first departure must not start the closing.
    Run(2.0f);
    EXPECT_TRUE(front->animator->GetBool("Open"));
    b->transform().SetPosition({3.5f, 0.0f, 0.0f});
    // 4.9 s after the first customer left but only 2.9 s after the second, which tells the two
    // possible starting points apart.
    Run(2.9f);
    EXPECT_TRUE(front->animator->GetBool("Open")) << "closes three seconds after the second";
    Run(0.2f);
    EXPECT_FALSE(front->animator->GetBool("Open"));
}
