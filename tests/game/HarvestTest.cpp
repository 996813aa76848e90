/*
 * Plays the cocoa garden in a running game session, frame by frame, from buying a tree through
 * growing, chopping and filling the crate to carrying it off and restarting. A fixture starts the
 * session, steps it until the world stands, then listens for carry and garden level messages;
 * tests move the player or drag the joystick and read the state of tree, crate and player. A pod
 * is counted in nowBoxNumTrue when it leaves the tree and in nowBoxNum when it lands, so many
 * checks depend on how long a flight lasts. The restart tests do without the fixture, because
 * stored values must be in place before the first step builds the garden.
 */
#include "support/Session.h"
#include "support/TempDir.h"

#include "game/core/LocalSave.h"
#include "game/core/Send.h"
#include "game/currency/CurrencyMgr.h"
#include "game/factory/FactoryMgr.h"
#include "game/harvest/AttrackControl.h"
#include "game/harvest/BoxControl.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/harvest/PlayerControl.h"
#include "game/ui/BattleWindow.h"
#include "game/world/PlayerMgr.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using testing_support::kFrame;
using testing_support::StartSession;

namespace {

// Keeps what the game broadcasts in order of arrival, so that a test can check the latest value as
// well as how often a message came.
struct Heard {
    std::vector<int> carried;
    std::vector<std::pair<int, int>> gardenLv;
    void OnCocoa(game::MsgPayload p) { carried.push_back(p.GetInt(0)); }
    void OnGardenLv(game::MsgPayload p) { gardenLv.emplace_back(p.GetInt(0), p.GetInt(1)); }
};

// Tree 0 stands at (-5.75, 0, -14.75); its base volume spans x -7.95..-3.55.
const glm::vec3 kBesideTree0{-4.5f, 0.0f, -14.75f};
// 2.55 to the right of the base volume's edge at x -3.55, so moving here from beside the trunk
// counts as leaving the tree.
const glm::vec3 kOutsideTree0{-1.0f, 0.0f, -14.75f};

// Members are destroyed in reverse order, which means `heard` goes before `session`. The
// destructor body runs ahead of both, so the callbacks are unregistered while the object they
// point to still exists.
struct HarvestTest : ::testing::Test {
    std::unique_ptr<app::GameSession> session;
    // Bound before the constructor body starts the session, so the tests rely on Instance() giving
    // the same object before and after the start.
    game::GardenMgr& garden = game::GardenMgr::Instance();
    game::PlayerControl* pc = nullptr;
    game::AttrackControl* attrack = nullptr;
    Heard heard;

    HarvestTest() {
        session = StartSession();
        Boot();
    }
    ~HarvestTest() override { Unlisten(); }

    // Registers the listeners only after the first two frames, so messages sent while the world is
    // built are not recorded. The purchase test counts on this when it expects exactly one garden
    // level message.
    void Boot() {
        Run(2 * kFrame); // the world is built and every component has started
        pc = game::PlayerMgr::Instance().playerControl;
        attrack = pc ? pc->attrackControl : nullptr;
        game::Send::RegisterMsg(game::SendType::ChocoaCarryChange,
                                game::BroadcastCallBack::Of(&heard, &Heard::OnCocoa));
        game::Send::RegisterMsg(game::SendType::GardenLvChange,
                                game::BroadcastCallBack::Of(&heard, &Heard::OnGardenLv));
    }
    void Unlisten() {
        game::Send::UnregisterMsg(game::SendType::ChocoaCarryChange,
                                  game::BroadcastCallBack::Of(&heard, &Heard::OnCocoa));
        game::Send::UnregisterMsg(game::SendType::GardenLvChange,
                                  game::BroadcastCallBack::Of(&heard, &Heard::OnGardenLv));
    }

    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product that falls a hair short of a whole
        // number does not lose one. Run(0.6f) gives 36.5, cut to 36 steps.
        for (int f = 0; f < static_cast<int>(seconds * 60 + 0.5f); ++f)
            session->Step(kFrame);
    }
    // Checks before each step and once more after the last one. A condition that already holds
    // costs no frame, and one that comes true on the final step still counts. A limit of 2.0
    // allows 120 steps.
    template <class Pred> bool RunUntil(Pred done, float limitSeconds) {
        for (int f = 0; f < static_cast<int>(limitSeconds * 60); ++f) {
            if (done())
                return true;
            session->Step(kFrame);
        }
        return done();
    }

    // Puts the character at `p`, facing the trunks on its left.
    void PlaceAt(const glm::vec3& p) {
        // The position is set directly, without walking, so the joystick plays no part. The two
        // frames let the game notice the jump, and tests read the effects of entering or leaving a
        // tree right after this call.
        engine::GameObject* player = game::PlayerMgr::Instance().Player;
        player->transform().SetPosition(p);
        player->transform().SetLocalEulerAngles({0, -90, 0});
        Run(2 * kFrame);
    }

    // Walks a step to the right, then is put at `p` standing still: it faces +x, away from the
    // trunks on its left.
    void FaceRightAt(const glm::vec3& p) {
        // The drag lasts one frame, long enough to turn the character to yaw 90. It is released
        // before the character is moved, so the two frames at `p` count as standing still and a
        // turn towards a trunk may already begin in them.
        const glm::vec2 start{540, 600};
        engine::EventSystem::PointerDown(start);
        engine::EventSystem::PointerDrag(start + glm::vec2(40, 0));
        Run(kFrame);
        engine::EventSystem::PointerUp(start + glm::vec2(40, 0));
        game::PlayerMgr::Instance().Player->transform().SetPosition(p);
        Run(2 * kFrame);
    }
    float Yaw() const {
        // Folds the angle into -180..180, so a yaw stored as 270 reads as -90 and can be compared
        // with the left-facing direction.
        return std::remainder(game::PlayerMgr::Instance().Player->transform().localEulerAngles().y,
                              360.0f);
    }

    game::cocoaControl* Tree(size_t i) {
        return i < garden.cocoaControls.size() ? garden.cocoaControls[i] : nullptr;
    }

    // Stands on tree 0's pad until it is paid (5 gold from the 50 of a new game).
    void BuyTree0() {
        // A failed ASSERT in a helper leaves only the helper, so the calling test goes on with its
        // next line.
        PlaceAt(kBesideTree0);
        ASSERT_TRUE(RunUntil([&] { return Tree(0)->isUnlock; }, 2.0f));
    }

    // Buys tree 0 and lets it grow its full ten pods.
    void GrownTree0() {
        // Ten pods at about 4/3 s each take some 13.3 s, well inside the limit of 20. Afterwards
        // the player stands outside with 45 gold and an empty crate. That is short of the 50 for
        // tree 1, which therefore stays locked in the tests that start from here.
        BuyTree0();
        PlaceAt(kOutsideTree0); // nobody chops while it grows
        ASSERT_TRUE(RunUntil([&] { return Tree(0)->nowCocoaNum == 10; }, 20.0f));
    }
};

} // namespace

TEST_F(HarvestTest, NewGameHasOneLockedTreeAtTheGridStartPricedFive) {
    ASSERT_EQ(garden.cocoaControls.size(), 1u);
    game::cocoaControl* tree = Tree(0);
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->isUnlock);
    EXPECT_EQ(tree->money, 5);
    const glm::vec3 p = tree->gameObject()->transform().position();
    EXPECT_NEAR(p.x, -5.75f, 1e-4);
    EXPECT_NEAR(p.z, -14.75f, 1e-4);
    EXPECT_FALSE(tree->cocoaTree->activeSelf()) << "a tree for sale shows only its price sign";
    EXPECT_TRUE(tree->Unlock->activeSelf());
    Run(1.0f);
    EXPECT_EQ(tree->text->text, "5");
    EXPECT_EQ(tree->nowCocoaNum, 0) << "a locked tree does not grow";
    ASSERT_NE(game::BattleWindow::Instance(), nullptr);
    EXPECT_EQ(game::BattleWindow::Instance()->LockFarmerNum, 0);
}

TEST_F(HarvestTest, StandingOnTreeZeroBuysItAndPutsTheNextTreeOnSale) {
    BuyTree0();
    // A new game's 50 gold less the price of 5. LOCKMONEY belongs to whichever tree is on sale, so
    // it jumps from what was owed on tree 0 to the full price of tree 1.
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 45);
    EXPECT_EQ(garden.GardenLv(), 1);
    EXPECT_EQ(game::LocalSave::GetInt("GARDENLV", -1), 1);
    EXPECT_EQ(game::LocalSave::GetInt("LOCKMONEY", -1), 50) << "the next tree's price";
    EXPECT_EQ(game::LocalSave::GetInt("EMPLOYOBJ", -1), 1);
    EXPECT_EQ(game::BattleWindow::Instance()->LockFarmerNum, 1);
    ASSERT_EQ(heard.gardenLv.size(), 1u);
    EXPECT_EQ(heard.gardenLv[0], std::make_pair(1, 1));

    game::cocoaControl* tree = Tree(0);
    EXPECT_TRUE(tree->cocoaTree->activeSelf());
    EXPECT_FALSE(tree->Unlock->activeSelf());
    EXPECT_TRUE(tree->animator->GetBool("IsCreate")) << "a bought tree plays its growing";

    game::cocoaControl* next = Tree(1);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->isUnlock);
    EXPECT_EQ(next->money, 50);
    const glm::vec3 p = next->gameObject()->transform().position();
    EXPECT_NEAR(p.x, -13.25f, 1e-4);
    EXPECT_NEAR(p.z, -14.75f, 1e-4);

    engine::GameObject* factory = game::FactoryMgr::Instance().Factory;
    ASSERT_NE(factory, nullptr) << "buying the first tree brings the factory";
    EXPECT_TRUE(factory->activeInHierarchy());

    // Staying on the bought tree charges nothing more.
    Run(1.0f);
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 45);
}

// A pad takes what the wallet has instead of waiting for the full price: 3 gold against a price of
// 5 leaves 2 owed. The debt is stored as well, so a restart can pick up a part payment.
TEST_F(HarvestTest, PadKeepsWhatIsStillOwedWhenTheWalletRunsDry) {
    game::CurrencyMgr::Instance().SetGold(3);
    PlaceAt(kBesideTree0);
    Run(0.5f);
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 0);
    EXPECT_EQ(Tree(0)->money, 2);
    EXPECT_EQ(game::LocalSave::GetInt("LOCKMONEY", -1), 2);
    EXPECT_FALSE(Tree(0)->isUnlock);
}

TEST_F(HarvestTest, BoughtTreeGrowsAPodAboutEveryOneAndAThirdSecondsUpToTen) {
    BuyTree0();
    game::cocoaControl* tree = Tree(0);
    PlaceAt(kOutsideTree0);
    const int before = tree->nowCocoaNum;
    // Three intervals of about 4/3 s take 4.0 s and a fourth would end near 5.3 s, so 4.1 s gives
    // three pods. With the 12 s that follow, the tree has had 16.1 s, more than the 13.3 s that
    // ten pods need.
    Run(4.1f);
    EXPECT_EQ(tree->nowCocoaNum - before, 3);
    Run(12.0f);
    EXPECT_EQ(tree->nowCocoaNum, 10);
    EXPECT_TRUE(tree->isCocoaMax);
    int shown = 0;
    for (size_t i = 0; i < 10; ++i)
        shown += tree->cocoaSum[i]->activeSelf();
    EXPECT_EQ(shown, 10);
}

TEST_F(HarvestTest, ChoppingWhileStandingStillFillsTheCrateToMax) {
    GrownTree0();
    game::cocoaControl* tree = Tree(0);
    PlaceAt(kBesideTree0);
    EXPECT_TRUE(attrack->IsIn);
    // Waits for landed pods, not reserved ones. Only after the tenth landing can the label read
    // \"Max\" and the list of flying pods be empty.
    ASSERT_TRUE(RunUntil([&] { return tree->nowBoxNum == 10; }, 30.0f));
    EXPECT_TRUE(tree->isFull);
    EXPECT_EQ(tree->nowBoxNumTrue, 10);
    EXPECT_EQ(tree->cocoatxt->text, "Max");
    EXPECT_TRUE(tree->boxControl->isFull);
    EXPECT_FALSE(tree->boxControl->isEmpty);
    EXPECT_TRUE(tree->flycocoa.empty());
    // A full crate takes nothing more: the pods left grow back on the tree.
    const int onTree = tree->nowCocoaNum;
    Run(1.0f);
    EXPECT_GE(tree->nowCocoaNum, onTree);
    EXPECT_EQ(tree->nowBoxNumTrue, 10);
}

TEST_F(HarvestTest, NoChopWhileTheJoystickMovesThePlayer) {
    GrownTree0();
    game::cocoaControl* tree = Tree(0);
    PlaceAt(kBesideTree0);
    // A drag towards the trunk, with the character put back each frame: it faces the tree and
    // counts as moving all the while.
    const glm::vec2 start{540, 600};
    engine::EventSystem::PointerDown(start);
    engine::EventSystem::PointerDrag(start + glm::vec2(-40, 0));
    for (int f = 0; f < 60; ++f) {
        game::PlayerMgr::Instance().Player->transform().SetPosition(kBesideTree0);
        session->Step(kFrame);
    }
    // The reserved count rises as soon as a pod leaves the tree, so this would also catch a blow
    // whose pod is still in the air.
    EXPECT_EQ(tree->nowBoxNumTrue, 0);
    engine::EventSystem::PointerUp(start + glm::vec2(-40, 0));
    PlaceAt(kBesideTree0);
    EXPECT_TRUE(RunUntil([&] { return tree->nowBoxNumTrue > 0; }, 2.0f))
        << "chopping resumes once the player stands still";
}

TEST_F(HarvestTest, ChoppingTurnsTheCharacterToTheTrunkAndWalkingTurnsItBack) {
    GrownTree0();
    game::cocoaControl* tree = Tree(0);
    // Just in front of the trunk, facing left the way the last walk went: the trigger still
    // touches the trunk straight ahead (+z).
    PlaceAt({-5.75f, 0.0f, -15.25f});
    ASSERT_TRUE(attrack->IsIn);
    engine::Transform& body = game::PlayerMgr::Instance().Player->transform();
    const auto yaw = [&] { return std::remainder(body.localEulerAngles().y, 360.0f); };
    // PlaceAt set yaw -90 and let two frames pass. The target is 0, so a value strictly between
    // -90 and -30 shows that the turn has begun and is spread over several frames.
    EXPECT_GT(yaw(), -90.0f);
    EXPECT_LT(yaw(), -30.0f) << "it turns, it does not jump";
    EXPECT_TRUE(RunUntil([&] { return std::abs(yaw()) < 0.01f; }, 0.5f)) << yaw();
    EXPECT_TRUE(attrack->facingTrunk());
    EXPECT_TRUE(RunUntil([&] { return tree->nowBoxNumTrue > 0; }, 2.0f))
        << "the blows still land while it faces the trunk";

    // Walking off to the right, it faces where it goes.
    const glm::vec2 start{540, 600};
    engine::EventSystem::PointerDown(start);
    engine::EventSystem::PointerDrag(start + glm::vec2(40, 0));
    Run(2 * kFrame);
    // Walking overrides the turn to the trunk within two frames, without easing back from 0 to 90.
    EXPECT_FLOAT_EQ(yaw(), 90.0f);
    EXPECT_FALSE(attrack->facingTrunk());
    engine::EventSystem::PointerUp(start + glm::vec2(40, 0));
}

TEST_F(HarvestTest, StandingStillBesideATrunkFacingAwayTurnsToItAndChops) {
    GrownTree0();
    game::cocoaControl* tree = Tree(0);
    FaceRightAt(kBesideTree0);
    ASSERT_FALSE(attrack->IsIn) << "facing away, the trigger misses the trunk";
    // The trunk lies towards -x, so the character has to make a half turn from 90 to -90, and it
    // must be done within half a second. Only then does the trigger reach the trunk and chopping
    // start.
    EXPECT_TRUE(RunUntil([&] { return std::abs(Yaw() + 90.0f) < 0.01f; }, 0.5f))
        << "it turns to the trunk on its left: " << Yaw();
    EXPECT_TRUE(attrack->IsIn);
    EXPECT_TRUE(RunUntil([&] { return tree->nowBoxNum > 0; }, 1.5f))
        << "chopping starts and the pods land in the crate";
}

// Standing still inside a tree's base volume facing away turns the character only to a tree
// it may chop, within the chopping trigger's reach, and never while the joystick walks it.
TEST_F(HarvestTest, NoTurnToATreeThatCannotBeChopped) {
    struct Case {
        const char* what;
        std::function<void(HarvestTest&)> prepare; // after tree 0 is bought and grown
        glm::vec3 at;
        bool walking = false;
    };
    // The first spot is 1.25 to the right of tree 1's trunk at x -13.25, the same distance as
    // kBesideTree0 from tree 0, so only the missing purchase prevents the turn. The out of reach
    // spot is 2.0 from tree 0's trunk. The emptied wallet stays empty for the later cases, which
    // need no gold.
    const Case cases[] = {
        // Tree 1, on sale for 50, beside its trunk with an empty wallet.
        {"a tree still for sale",
         [](HarvestTest&) { game::CurrencyMgr::Instance().SetGold(0); },
         {-12.0f, 0.0f, -14.75f}},
        {"a crate reserved full", [](HarvestTest& t) { t.Tree(0)->isFull = true; }, kBesideTree0},
        {"hands full of chocolate", [](HarvestTest& t) { t.pc->IsCarryChocolate(3); },
         kBesideTree0},
        // Inside the base volume, which reaches 2.2 from the trunk, but too far for the trigger.
        {"a trunk out of reach", [](HarvestTest&) {}, {-3.75f, 0.0f, -14.75f}},
        {"the joystick held", [](HarvestTest&) {}, kBesideTree0, true},
    };
    GrownTree0();
    game::cocoaControl* tree = Tree(0);
    ASSERT_FALSE(Tree(1)->isUnlock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stepping outside first ends the contact left by the previous case. The preparation also
        // happens out here, so its condition already holds when the character arrives at the tree.
        PlaceAt(kOutsideTree0);
        c.prepare(*this);
        FaceRightAt(c.at);
        const int pods = tree->nowCocoaNum;
        const glm::vec2 start{540, 600};
        if (c.walking) {
            engine::EventSystem::PointerDown(start);
            engine::EventSystem::PointerDrag(start + glm::vec2(40, 0));
        }
        for (int f = 0; f < 60; ++f) {
            if (c.walking)
                game::PlayerMgr::Instance().Player->transform().SetPosition(c.at);
            session->Step(kFrame);
        }
        if (c.walking)
            engine::EventSystem::PointerUp(start + glm::vec2(40, 0));
        EXPECT_FLOAT_EQ(Yaw(), 90.0f);
        EXPECT_FALSE(attrack->facingTrunk());
        // Compared with at least, since the tree may grow a pod during these 60 frames but may not
        // lose one.
        EXPECT_GE(tree->nowCocoaNum, pods) << "no pod left the tree";
        // Back to a tree that may be chopped, with free hands.
        tree->isFull = false;
        // Removes the same 3 that the preparation handed over. Without this the later cases would
        // pass because the hands are full and not for their own reason.
        if (pc->playerCondition == game::PlayerCondition::CarryChocolate)
            pc->RemoveChocolate(3);
    }
}

TEST_F(HarvestTest, BlowLandsOneToThreePodsAndNeverMoreThanTheTreeHolds) {
    BuyTree0();
    game::cocoaControl* tree = Tree(0);
    PlaceAt(kOutsideTree0);
    // The wait stops at exactly two pods, and the three hits follow without a frame between them,
    // so no pod can grow in time for the third.
    ASSERT_TRUE(RunUntil([&] { return tree->nowCocoaNum == 2; }, 5.0f));
    // Three hits on two pods: the third finds the tree empty.
    for (int i = 0; i < 3; ++i)
        tree->DecreaseCocoa(kBesideTree0);
    EXPECT_EQ(tree->nowCocoaNum, 0);
    EXPECT_EQ(tree->nowBoxNumTrue, 2);
    EXPECT_EQ(tree->flycocoa.size(), 2u);
    Run(0.6f);
    EXPECT_EQ(tree->nowBoxNum, 2);
    EXPECT_EQ(tree->cocoatxt->text, "2");

    // Thirty blows sample a count that may differ from one to the next. The crate is cleared each
    // time because its ten places would soon be taken and cut a blow short. Waiting for three pods
    // keeps the tree from being the limit.
    for (int trial = 0; trial < 30; ++trial) {
        tree->BoxClear(0);
        ASSERT_TRUE(RunUntil([&] { return tree->nowCocoaNum >= 3; }, 10.0f));
        const int before = tree->nowCocoaNum;
        // The player stands outside, so no contact has chosen a tree. Setting it by hand lets one
        // blow be struck directly, without the chopping animation.
        attrack->_cocoaControl = tree;
        attrack->AttackCocoaTree();
        const int landed = before - tree->nowCocoaNum;
        EXPECT_GE(landed, 1);
        EXPECT_LE(landed, 3);
    }
}

TEST_F(HarvestTest, CrateRefusesPodsOnceTenAreReserved) {
    GrownTree0();
    game::cocoaControl* tree = Tree(0);
    PlaceAt(kOutsideTree0);
    for (int i = 0; i < 9; ++i)
        tree->DecreaseCocoa(kBesideTree0);
    Run(0.6f);
    // Nine hits leave one pod on a tree of ten. It must regrow to three, so that each of the next
    // three hits finds a pod and only the crate can refuse it.
    ASSERT_TRUE(RunUntil([&] { return tree->nowCocoaNum >= 3; }, 5.0f));
    const int onTree = tree->nowCocoaNum;
    for (int i = 0; i < 3; ++i)
        tree->DecreaseCocoa(kBesideTree0);
    EXPECT_EQ(tree->nowCocoaNum, onTree - 1) << "only the tenth pod leaves the tree";
    EXPECT_TRUE(tree->isFull);
    EXPECT_EQ(tree->cocoatxt->text, "9") << "the label waits for a landing";
    Run(0.6f);
    EXPECT_EQ(tree->nowBoxNum, 10);
    EXPECT_EQ(tree->cocoatxt->text, "Max");
}

TEST_F(HarvestTest, LeavingWithFreeHandsHandsOverTheFullCrate) {
    GrownTree0();
    game::cocoaControl* tree = Tree(0);
    PlaceAt(kBesideTree0);
    ASSERT_TRUE(RunUntil([&] { return tree->nowBoxNum == 10; }, 30.0f));
    PlaceAt(kOutsideTree0);
    // The hand-over has two stages. The crate is emptied and leaves the tree at once, while the
    // player counts as carrying only after the flight onto the back has ended.
    EXPECT_EQ(pc->playerCondition, game::PlayerCondition::CarryFlyCocoa);
    EXPECT_EQ(tree->nowBoxNumTrue, 0);
    EXPECT_EQ(tree->nowBoxNum, 0);
    EXPECT_FALSE(tree->isFull);
    EXPECT_TRUE(tree->boxControl->isEmpty);
    EXPECT_EQ(tree->cocoatxt->text, "0");
    for (auto* slot : tree->BoxCocoaSum)
        EXPECT_FALSE(slot->activeSelf());
    EXPECT_FALSE(pc->axe->activeSelf());
    Run(0.6f);
    EXPECT_EQ(pc->playerCondition, game::PlayerCondition::CarryCocoa);
    EXPECT_EQ(pc->cocoaNum, 10);
    ASSERT_FALSE(heard.carried.empty());
    EXPECT_EQ(heard.carried.back(), 10);

    // The carry pose holds the crate: both hands behind the back, down at the crate's sides.
    engine::Transform& body = pc->transform();
    // Positions are taken in the body's own space, where +z is forward and negative z lies behind
    // the back, so the checks hold whichever way the character faces.
    const glm::vec3 crate = body.InverseTransformPoint(pc->Box->transform().position());
    for (const char* side : {"Left", "Right"}) {
        const std::string arm = std::string("Armature/mixamorig:Hips/mixamorig:Spine/"
                                            "mixamorig:Spine1/mixamorig:Spine2/mixamorig:") +
                                side + "Shoulder/mixamorig:" + side + "Arm/mixamorig:" + side +
                                "ForeArm/mixamorig:" + side + "Hand/handMesh";
        engine::GameObject* hand = pc->gameObject()->Find(arm);
        ASSERT_NE(hand, nullptr) << arm;
        const glm::vec3 at = body.InverseTransformPoint(hand->transform().position());
        EXPECT_LT(at.z, -0.15f) << side << " hand in front of the body";
        EXPECT_NEAR(at.z, crate.z, 0.2f) << side;
        EXPECT_GT(at.y, crate.y) << side;
        EXPECT_LT(at.y, crate.y + 0.4f) << side << " hand held up over the crate";
    }
}

TEST_F(HarvestTest, WalkingOutWithTheJoystickCarriesTheCrateAway) {
    GrownTree0();
    game::cocoaControl* tree = Tree(0);
    PlaceAt(kBesideTree0);
    ASSERT_TRUE(RunUntil([&] { return tree->nowBoxNum >= 3; }, 10.0f));
    const glm::vec2 start{540, 600};
    engine::EventSystem::PointerDown(start);
    engine::EventSystem::PointerDrag(start + glm::vec2(40, 0)); // to the right, out of the base
    // Relies on the player being in CutTree at this point, since any other condition would end the
    // wait before a single step. The walk from x -4.5 must cross the edge at -3.55 before the
    // crate is taken.
    ASSERT_TRUE(
        RunUntil([&] { return pc->playerCondition != game::PlayerCondition::CutTree; }, 2.0f));
    engine::EventSystem::PointerUp(start + glm::vec2(40, 0));
    EXPECT_GT(game::PlayerMgr::Instance().Player->transform().position().x, -3.55f);
    EXPECT_EQ(tree->nowBoxNum, 0);
    ASSERT_TRUE(RunUntil([&] { return !heard.carried.empty(); }, 1.0f));
    // At least three, because more blows may land and pods still in flight are handed over too.
    // The message must carry the same number that the player then holds.
    EXPECT_GE(heard.carried.back(), 3);
    EXPECT_EQ(pc->cocoaNum, heard.carried.back());
}

TEST_F(HarvestTest, LeavingWhilePodsFlyGivesEveryReservedPieceAndEmptiesTheCrate) {
    GrownTree0();
    game::cocoaControl* tree = Tree(0);
    for (int i = 0; i < 3; ++i)
        tree->DecreaseCocoa(kBesideTree0);
    Run(0.6f);
    tree->DecreaseCocoa(kBesideTree0);
    tree->DecreaseCocoa(kBesideTree0);
    PlaceAt(kBesideTree0);
    // Three pods have landed and two are in the air when the player leaves. All five are reserved,
    // so the player ends up with 3 + 2 = 5 and the two flights must not fill slots in the crate
    // afterwards.
    ASSERT_EQ(tree->flyTween.size(), 2u);
    PlaceAt(kOutsideTree0);
    EXPECT_TRUE(tree->flycocoa.empty()) << "flights are finished at once";
    EXPECT_TRUE(tree->flyTween.empty());
    EXPECT_EQ(tree->nowBoxNum, 0);
    EXPECT_EQ(tree->nowBoxNumTrue, 0);
    EXPECT_FALSE(tree->isMoveCocoa);
    for (auto* slot : tree->BoxCocoaSum)
        EXPECT_FALSE(slot->activeSelf()) << "no pod lands in the emptied crate";
    Run(0.6f);
    EXPECT_EQ(pc->cocoaNum, 5);
}

TEST_F(HarvestTest, CrateStaysSettlingUntilTheLastPodOfTheTreeLands) {
    GrownTree0();
    game::cocoaControl* tree = Tree(0);
    PlaceAt(kOutsideTree0);
    tree->DecreaseCocoa(kBesideTree0);
    // The quarter second between the hits is shorter than a flight, so the two overlap and the
    // first lands while the second is still up. The settling flag has to follow the last landing
    // and not the first.
    Run(0.25f);
    tree->DecreaseCocoa(kBesideTree0);
    // The first pod lands while the second is still in the air.
    ASSERT_TRUE(RunUntil([&] { return tree->nowBoxNum == 1; }, 1.0f));
    EXPECT_EQ(tree->flyTween.size(), 1u);
    EXPECT_TRUE(tree->isMoveCocoa) << "a farmer must not take the crate under a flying pod";
    Run(0.5f);
    EXPECT_EQ(tree->nowBoxNum, 2);
    EXPECT_FALSE(tree->isMoveCocoa);
}

TEST_F(HarvestTest, NoHandOverWhileACrateIsStillFlyingOntoTheBack) {
    GrownTree0();
    game::cocoaControl* tree = Tree(0);
    PlaceAt(kOutsideTree0);
    for (int i = 0; i < 3; ++i)
        tree->DecreaseCocoa(kBesideTree0);
    Run(0.6f);
    // Another crate is on its way onto the back when the player walks off this tree.
    pc->AddBox(kOutsideTree0, 4);
    // Entering and leaving takes four frames, which must fit within this flight. The back then
    // receives only the 4 pieces already on their way, not 7, and the tree keeps its 3.
    ASSERT_TRUE(pc->IsCrateFlying());
    PlaceAt(kBesideTree0);
    PlaceAt(kOutsideTree0);
    EXPECT_EQ(tree->nowBoxNum, 3) << "the crate stays by the tree";
    Run(0.6f);
    EXPECT_EQ(pc->cocoaNum, 4);
}

TEST_F(HarvestTest, LeavingWhileCarryingLeavesTheCrateWhereItIs) {
    GrownTree0();
    game::cocoaControl* tree = Tree(0);
    PlaceAt(kOutsideTree0);
    // Chocolate is handed over before the player steps up to the tree, so no chopping starts there
    // and the single direct hit is the only pod in the crate.
    pc->IsCarryChocolate(0);
    PlaceAt(kBesideTree0);
    tree->DecreaseCocoa(kBesideTree0);
    Run(0.6f);
    PlaceAt(kOutsideTree0);
    EXPECT_EQ(tree->nowBoxNum, 1);
    EXPECT_EQ(pc->playerCondition, game::PlayerCondition::CarryChocolate);
}

TEST_F(HarvestTest, LockedTreeTrunkContactStartsNoChopUntilTheTreeIsBought) {
    game::CurrencyMgr::Instance().SetGold(0);
    PlaceAt(kBesideTree0);
    Run(0.5f);
    // The trigger remembers the trunk it touches even while the tree is locked. The purchase later
    // starts the chopping from that memory, with no need for the player to step away and touch the
    // trunk again.
    EXPECT_EQ(attrack->_cocoaControl, Tree(0));
    EXPECT_FALSE(attrack->IsIn);
    EXPECT_FALSE(attrack->IsInvoking("AniAttackCocoaTree"));
    game::CurrencyMgr::Instance().SetGold(10);
    ASSERT_TRUE(RunUntil([&] { return Tree(0)->isUnlock; }, 1.0f));
    EXPECT_TRUE(attrack->IsIn) << "the tree starts the chopping of a player already there";
    EXPECT_TRUE(attrack->IsInvoking("AniAttackCocoaTree"));
    // A newly bought tree is empty, so the limit has to cover the first pod's growth of about 4/3
    // s as well as the first blow.
    EXPECT_TRUE(RunUntil([&] { return Tree(0)->nowBoxNumTrue > 0; }, 5.0f));
}

TEST(HarvestRestartTest, RestartRebuildsTheStoredGardenWithEmptyCrates) {
    auto session = StartSession();
    // Written before the first step, because the garden is built from the store in the opening
    // frames and later values would come too late. Three bought trees plus the one on sale make
    // the four expected below.
    session->store().SetInt("GARDENLV", 3);
    session->store().SetInt("LOCKMONEY", 70);
    session->store().SetInt("EMPLOYOBJ", 3);
    session->Step(kFrame);
    session->Step(kFrame);
    game::GardenMgr& garden = game::GardenMgr::Instance();
    ASSERT_EQ(garden.cocoaControls.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(garden.cocoaControls[i]->isUnlock) << "tree " << i;
        EXPECT_EQ(garden.cocoaControls[i]->nowBoxNumTrue, 0);
        EXPECT_FLOAT_EQ(garden.cocoaControls[i]->cocoaTree->transform().localScale().x, 1.0f)
            << "a tree bought earlier keeps its full size";
    }
    game::cocoaControl* locked = garden.cocoaControls[3];
    EXPECT_FALSE(locked->isUnlock);
    EXPECT_EQ(locked->money, 70);
    const glm::vec3 p = locked->gameObject()->transform().position();
    // Same x as tree 1 and 6.25 further along -z than the first row, so tree 3 is the second tree
    // of the second row.
    EXPECT_NEAR(p.x, -13.25f, 1e-4);
    EXPECT_NEAR(p.z, -21.0f, 1e-4);
    for (int f = 0; f < 60; ++f)
        session->Step(kFrame);
    EXPECT_EQ(locked->text->text, "70");
    EXPECT_EQ(game::BattleWindow::Instance()->LockFarmerNum, 3);
}

TEST(HarvestRestartTest, BoughtTreeSurvivesARestartOnTheSameStore) {
    // Declared ahead of both sessions so that the directory outlives them. The inner block ends
    // the first session before the second opens the same file.
    testing_support::TempDir dir;
    const auto file = dir / "prefs.sqlite3";
    {
        auto session = StartSession(file);
        session->Step(kFrame);
        session->Step(kFrame);
        engine::GameObject* player = game::PlayerMgr::Instance().Player;
        player->transform().SetPosition(kBesideTree0);
        for (int f = 0; f < 60 && !game::GardenMgr::Instance().cocoaControls[0]->isUnlock; ++f)
            session->Step(kFrame);
        ASSERT_TRUE(game::GardenMgr::Instance().cocoaControls[0]->isUnlock);
    }
    // The second session gets nothing but the file, so the bought tree, the 45 gold and the next
    // price of 50 must all have been stored by the first.
    auto session = StartSession(file);
    session->Step(kFrame);
    session->Step(kFrame);
    game::GardenMgr& garden = game::GardenMgr::Instance();
    EXPECT_EQ(garden.GardenLv(), 1);
    ASSERT_EQ(garden.cocoaControls.size(), 2u);
    EXPECT_TRUE(garden.cocoaControls[0]->isUnlock);
    EXPECT_EQ(garden.cocoaControls[1]->money, 50);
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 45);
    EXPECT_EQ(game::BattleWindow::Instance()->LockFarmerNum, 1);
}

TEST(HarvestRestartTest, CompleteGardenHasSixTreesAndNothingForSale) {
    auto session = StartSession();
    session->store().SetInt("GARDENLV", 6);
    session->store().SetInt("LOCKMONEY", 0);
    session->Step(kFrame);
    game::GardenMgr& garden = game::GardenMgr::Instance();
    // A garden at level 3 holds four trees, the last one for sale. At level 6 the extra tree is
    // absent, so the count equals the level.
    ASSERT_EQ(garden.cocoaControls.size(), 6u);
    for (auto* tree : garden.cocoaControls)
        EXPECT_TRUE(tree->isUnlock);
}
