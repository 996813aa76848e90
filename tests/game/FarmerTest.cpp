#include "support/WorkersSession.h"

#include "game/core/ObjectPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using game::FarmerCondition;
using testing_support::kFrame;

namespace {

struct FarmerTest : testing_support::WorkersSession {
    void SetUp() override { BootWorld({{"FARMEREMPLOYLV1", 1}}); }
    bool Asleep(game::FarmerControl* f) { return f->farmerCondition == FarmerCondition::Sleep; }
    // Sends the farmer to sleep as the one-in-nine draw after a delivery does.
    void FallAsleep(game::FarmerControl* f) {
        f->farmerCondition = FarmerCondition::Sleep;
        f->nowTime = 0.0f;
        f->AdddizzyFx();
    }
};

} // namespace

TEST_F(FarmerTest, ChopsItsTreeCarriesTheFullCrateAndTipsTenIntoTheIntake) {
    game::FarmerControl* farmer = Farmer();
    ASSERT_TRUE(RunUntil([&] { return farmer->hasBox; }, 120.0f)) << "the crate never came";
    EXPECT_EQ(Tree()->nowBoxNumTrue, 0) << "the tree's crate was emptied on hand-over";
    EXPECT_FALSE(Tree()->isFull);
    ASSERT_TRUE(RunUntil([&] { return farmer->Box->activeSelf(); }, 1.0f));
    Run(2 * kFrame);
    EXPECT_EQ(farmer->farmerCondition, FarmerCondition::MoveBox);

    // The delivery frame: ten pods credited at once (the machine grinds one at most meanwhile).
    int before = Intake()->cocoaNum();
    bool delivered = false;
    // Stepping single frames keeps in before the amount from just before the delivery frame. The
    // loop gives up after 3600 frames.
    for (int f = 0; f < 60 * 60 && !delivered; ++f) {
        before = Intake()->cocoaNum();
        session->Step(kFrame);
        delivered = !farmer->hasBox;
    }
    ASSERT_TRUE(delivered);
    // Ten pods arrive and at most one is ground in the same frame, so the gain is at least 10 - 1
    // = 9.
    EXPECT_GE(Intake()->cocoaNum() - before, 9);
    EXPECT_FALSE(farmer->Box->activeSelf()) << "an empty back after the delivery";
    EXPECT_TRUE(farmer->IsBoxEmpty);

    // Tipping again, as if it walked into the intake once more, sends no pods.
    const size_t spare = game::ObjectPool::Instance().poolDic["cocoa(Clone)"].size();
    farmer->UseBox(Intake()->transform().position());
    EXPECT_EQ(game::ObjectPool::Instance().poolDic["cocoa(Clone)"].size(), spare);
}

TEST_F(FarmerTest, AFarmerWhoseTreeIsLockedWaitsAtTheGate) {
    // Slot 2 works tree 1, which is still for sale.
    hud().employFarmerControls.at(1)->SetEmployLv(1);
    game::FarmerControl* second = Farmer(2);
    ASSERT_NE(second, nullptr);
    const glm::vec3 gate = second->transform().position();
    // Checked once a second for 20 seconds, so that a farmer that sets off late is caught as well.
    for (int s = 0; s < 20; ++s) {
        Run(1.0f);
        ASSERT_EQ(second->farmerCondition, FarmerCondition::None) << "after " << s + 1 << " s";
    }
    EXPECT_LT(glm::distance(second->transform().position(), gate), 0.5f);
    EXPECT_EQ(Tree(1)->nowBoxNumTrue, 0);
}

TEST_F(FarmerTest, AFarmerWhoseFullCrateThePlayerTookGoesBackToChopping) {
    game::FarmerControl* farmer = Farmer();
    ASSERT_TRUE(
        RunUntil([&] { return farmer->farmerCondition == FarmerCondition::GetBox; }, 90.0f));
    // The player walks out of the tree's base with free hands and takes the crate first.
    farmer->behaviourSpeed = 0.0f;
    PlaceAt(Tree()->transform().position() + glm::vec3(0.0f, 0.0f, 1.0f));
    PlaceAt(Tree()->transform().position() + glm::vec3(0.0f, 0.0f, 4.0f));
    ASSERT_EQ(Tree()->nowBoxNumTrue, 0) << "the player has the crate";
    PlaceAway();
    farmer->behaviourSpeed = 1.0f;
    EXPECT_TRUE(
        RunUntil([&] { return farmer->farmerCondition == FarmerCondition::AttrackTree; }, 2.0f));
    EXPECT_FALSE(farmer->hasBox);
    EXPECT_TRUE(RunUntil([&] { return farmer->hasBox; }, 90.0f)) << "and fetches the next one";
}

TEST_F(FarmerTest, AFarmerChoppingAtItsTreeFacesTheTrunk) {
    game::FarmerControl* farmer = Farmer();
    const auto chopping = [&] {
        return farmer->farmerCondition == FarmerCondition::AttrackTree &&
               farmer->m_Agent->hasArrived() && farmer->attrackControl_Farmer->IsIn;
    };
    // Its first walk comes from the spawn on the garden's left, past the trunk to the chop spot
    // on its right: it arrives facing away.
    ASSERT_TRUE(RunUntil(chopping, 30.0f));
    Run(kFrame);
    int seen = 0;
    for (int f = 0; f < 60 && chopping(); ++f, ++seen) {
        const glm::vec3 to = Tree()->transform().position() - farmer->transform().position();
        const glm::vec3 ahead = farmer->transform().forward();
        const float cosine = (ahead.x * to.x + ahead.z * to.z) / glm::length(glm::vec2(to.x, to.z));
        ASSERT_GT(cosine, std::cos(glm::radians(5.0f))) << "frame " << f;
        session->Step(kFrame);
    }
    EXPECT_GT(seen, 30) << "it stood chopping for a while";
}

struct BlowCase {
    int level;
    std::set<int> pods; // every count a blow knocked off, over many blows
};

struct FarmerBlowTest : FarmerTest, ::testing::WithParamInterface<BlowCase> {};

TEST_P(FarmerBlowTest, EachBlowKnocksOffOneUpToTheFarmersLevel) {
    game::FarmerControl* farmer = Farmer();
    farmer->behaviourSpeed = 0.0f; // it stands deciding and chops nothing itself
    game::AttrackControl_Farmer* axe = farmer->attrackControl_Farmer;
    axe->OnceAttrackTimes = GetParam().level;
    axe->_cocoaControl = Tree();
    // A set drops repeats, so 40 blows at level 3 must show exactly 1, 2 and 3. A count above the
    // level adds an unexpected entry and fails.
    std::set<int> seen;
    for (int blow = 0; blow < 40; ++blow) {
        // The tree is refilled to 10 before each blow, so what is missing afterwards is what that
        // blow knocked off: 7 left means 3.
        Tree()->nowCocoaNum = 10;
        Tree()->isCocoaMax = true;
        axe->AttackCocoaTree();
        seen.insert(10 - Tree()->nowCocoaNum);
        Run(0.6f); // the pods land
        // Emptying the crate after each blow keeps it from filling up over the 40 blows.
        Tree()->BoxClearTo0();
    }
    EXPECT_EQ(seen, GetParam().pods);
}

INSTANTIATE_TEST_SUITE_P(Levels, FarmerBlowTest,
                         ::testing::Values(BlowCase{1, {1}}, BlowCase{3, {1, 2, 3}}));

TEST_F(FarmerTest, ATreeWithoutPodsEndsTheChoppingAtTheNextTick) {
    game::FarmerControl* farmer = Farmer();
    ASSERT_TRUE(RunUntil(
        [&] {
            return farmer->farmerCondition == FarmerCondition::AttrackTree &&
                   farmer->attrackControl_Farmer->IsIn && farmer->m_Agent->hasArrived();
        },
        30.0f));
    // Stripped bare and growing nothing, with a crate that is not full.
    Tree()->nowCocoaNum = 0;
    Tree()->CreateCocoaStart = -1e6f;
    Tree()->BoxClearTo0();
    EXPECT_TRUE(
        RunUntil([&] { return farmer->farmerCondition == FarmerCondition::None; }, 0.25f + 0.1f));
}

struct WakeCase {
    const char* name;
    bool slapped;
    float awakeWithin; // seconds after falling asleep
};

struct FarmerWakeTest : FarmerTest, ::testing::WithParamInterface<WakeCase> {};

TEST_P(FarmerWakeTest, ASleepingFarmerWakesByItselfOrWhenThePlayerTouchesIt) {
    game::FarmerControl* farmer = Farmer();
    FallAsleep(farmer);
    ASSERT_NE(farmer->FxDizzy, nullptr);
    EXPECT_TRUE(farmer->FxDizzy->activeInHierarchy()) << "the sleep effect shows";
    EXPECT_EQ(farmer->FxDizzy->parent(), farmer->gameObject());
    // Kept because waking sets FxDizzy to null, and the effect object still has to be checked
    // after that.
    engine::GameObject* fx = farmer->FxDizzy;
    if (GetParam().slapped) {
        Run(1.0f);
        PlaceAt(farmer->transform().position());
    } else {
        // Sleeping by itself lasts 15 seconds: still asleep at 14.5, and awake within the 0.6
        // seconds that follow.
        Run(GetParam().awakeWithin - 0.5f);
        EXPECT_TRUE(Asleep(farmer)) << "still asleep half a second before its time";
    }
    EXPECT_TRUE(RunUntil([&] { return !Asleep(farmer); }, 0.6f));
    EXPECT_EQ(farmer->FxDizzy, nullptr);
    EXPECT_FALSE(fx->activeSelf()) << "the effect went back to the pool";
}

INSTANTIATE_TEST_SUITE_P(Ways, FarmerWakeTest,
                         ::testing::Values(WakeCase{"ByItself", false, 15.0f},
                                           WakeCase{"Slapped", true, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
// A garden with a farmer, and the factory still closed.
struct FarmerClosedIntakeTest : testing_support::WorkersSession {};
} // namespace

TEST_F(FarmerClosedIntakeTest, ACrateBroughtToAClosedIntakeGoesInWhenTheIntakeOpens) {
    // This fixture boots nothing by itself, so the store is chosen here. It holds a garden and a
    // farmer but no factory level, which leaves the intake closed.
    Boot({{"GARDENLV", 1}, {"EMPLOYOBJ", 1}, {"FARMEREMPLOYLV1", 1}});
    game::FarmerControl* farmer = Farmer();
    ASSERT_TRUE(RunUntil(
        [&] {
            return farmer->farmerCondition == FarmerCondition::MoveBox && farmer->hasBox &&
                   farmer->m_Agent->hasArrived();
        },
        120.0f));
    // The farmer has already arrived with the crate; five more seconds show that it holds on to
    // it.
    Run(5.0f);
    ASSERT_TRUE(farmer->hasBox) << "nobody takes it while the intake is closed";
    PlaceAt({5.48f, 0.0f, -20.4f}); // the player opens the intake on its pad
    EXPECT_TRUE(RunUntil([&] { return !farmer->hasBox; }, 10.0f));
    // At least 9 of the 10 pods remain, as one may already have been ground.
    EXPECT_GE(Intake()->cocoaNum(), 9);
}
