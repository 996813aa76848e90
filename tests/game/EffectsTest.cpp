/*
 * Shows HUD tips and one-shot particle effects in a running session and checks that each returns
 * for reuse after its time. A tip started with TipAc fills the HUD slot of its kind until its time
 * is up, then stays under the HUD as an inactive child. An effect is taken from the object pool,
 * timed with OnceDemo and parked under the pool's own root. The tests step past the end of each
 * time and then ask for the same thing again, which must bring back the parked copy.
 */
#include "support/Session.h"

#include "game/core/ObjectPool.h"
#include "game/factory/AutoRecycleObj.h"
#include "game/factory/RecycleFx.h"
#include "game/ui/BattleWindow.h"

#include "engine/core/Transform.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::kFrame;
using testing_support::StartSession;

namespace {

struct EffectsTest : ::testing::Test {
    // Declared before the session, so it is built first and destroyed last and catches messages
    // from startup through to shutdown.
    engine::LogCapture log;
    std::unique_ptr<app::GameSession> session = StartSession();
    game::BattleWindow* hud = nullptr;

    EffectsTest() {
        // The HUD is looked up only after one frame has run. Tests still assert that it exists
        // before using it.
        session->Step(kFrame);
        hud = game::BattleWindow::Instance();
    }
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += kFrame)
            session->Step(kFrame);
    }
    // Counts parked copies as well as visible ones, since activity is not checked. A result of 1
    // after a second showing therefore proves that nothing new was created.
    int CopiesUnderHud(const std::string& name) const {
        int n = 0;
        for (auto& child : hud->gameObject()->children())
            n += child->name == name ? 1 : 0;
        return n;
    }
    // Reads the time from the copy in the slot, so a tip of this kind must be showing when it is
    // called.
    float TipTime(int kind) const {
        return hud->tip[static_cast<size_t>(kind)]->GetComponent<game::AutoRecycleObj>()->Time;
    }
};

} // namespace

TEST_F(EffectsTest, EachTipTemplateFreesTheSlotOfItsOwnKind) {
    ASSERT_NE(hud, nullptr);
    for (int kind = 0; kind < 2; ++kind) {
        hud->TipAc(kind);
        engine::GameObject* shown = hud->tip[static_cast<size_t>(kind)];
        ASSERT_NE(shown, nullptr) << kind;
        EXPECT_EQ(shown->parent(), hud->gameObject());
        EXPECT_TRUE(shown->activeSelf());
        auto* self = shown->GetComponent<game::AutoRecycleObj>();
        ASSERT_NE(self, nullptr);
        // The copy carries the index of its own slot, so it can empty the right one when it ends.
        // A wrong number would free the other kind's slot.
        EXPECT_EQ(self->bh, kind);
        EXPECT_GT(self->Time, 0.0f);
    }
    // Both kinds show side by side.
    EXPECT_NE(hud->tip[0], hud->tip[1]);
}

TEST_F(EffectsTest, ASecondTipOfAKindWhileTheFirstShowsCreatesNothing) {
    ASSERT_NE(hud, nullptr);
    hud->TipAc(0);
    engine::GameObject* first = hud->tip[0];
    ASSERT_NE(first, nullptr);
    session->Step(kFrame);
    hud->TipAc(0);
    EXPECT_EQ(hud->tip[0], first);
    EXPECT_EQ(CopiesUnderHud("TipBG(Clone)"), 1);
}

TEST_F(EffectsTest, TipParksItselfAfterItsTimeAndCanBeShownAgain) {
    ASSERT_NE(hud, nullptr);
    hud->TipAc(1);
    engine::GameObject* first = hud->tip[1];
    ASSERT_NE(first, nullptr);
    const float time = TipTime(1);

    // Stops about 0.1 s before the end, and the next run goes about 0.1 s past it, so both a tip
    // that ends early and one that lingers fail.
    Run(time - 0.1f);
    EXPECT_EQ(hud->tip[1], first);
    EXPECT_TRUE(first->activeSelf());

    Run(0.2f);
    EXPECT_EQ(hud->tip[1], nullptr);
    EXPECT_FALSE(first->activeSelf());
    // Parked where it was shown, not under the pool root.
    EXPECT_EQ(first->parent(), hud->gameObject());

    hud->TipAc(1);
    EXPECT_EQ(hud->tip[1], first); // the parked copy is reused
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(CopiesUnderHud("TipBG_Shelf(Clone)"), 1);
    // The second showing lasts its full time again.
    Run(time - 0.1f);
    EXPECT_EQ(hud->tip[1], first);
    Run(0.2f);
    EXPECT_EQ(hud->tip[1], nullptr);
}

TEST_F(EffectsTest, UnknownTipKindIsRefused) {
    ASSERT_NE(hud, nullptr);
    // Drops what startup logged, so the message checked below can only come from these two calls.
    log.Clear();
    hud->TipAc(2);
    hud->TipAc(-1);
    EXPECT_EQ(hud->tip[0], nullptr);
    EXPECT_EQ(hud->tip[1], nullptr);
    EXPECT_TRUE(log.Contains("no tip of kind 2"));
}

// Every one-shot effect, spawned under a moving owner and enlarged as a level-up does it.
class OneShotEffectTest : public EffectsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OneShotEffectTest, ReturnsToThePoolAtScaleOneAndIsReusedPlaying) {
    auto& pool = game::ObjectPool::Instance();
    engine::GameObject* owner = engine::GameObject::Create("station");
    engine::GameObject* fx = pool.Get("Fx", GetParam(), owner, true);
    ASSERT_NE(fx, nullptr);
    auto* recycle = fx->GetComponent<game::RecycleFx>();
    ASSERT_NE(recycle, nullptr);
    // Enlarged on purpose: the effect must come back at scale one, or the next owner would get it
    // five times too big.
    fx->transform().SetLocalScale({5.0f, 5.0f, 5.0f});
    recycle->OnceDemo(2.0f);

    session->Step(kFrame);
    // The effect itself and each direct child are parts, and all of them play.
    ASSERT_EQ(recycle->particleSystems.size(), 1 + fx->children().size());
    for (auto* ps : recycle->particleSystems)
        EXPECT_TRUE(ps->isPlaying());

    // With the frame already stepped, this ends shortly before the two seconds are up, and the
    // next 0.3 s passes them.
    Run(1.8f);
    EXPECT_TRUE(fx->activeSelf());
    Run(0.3f);
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_EQ(fx->parent(), pool.poolTrans);
    EXPECT_EQ(fx->transform().localScale(), glm::vec3(1.0f));
    for (auto* ps : recycle->particleSystems)
        EXPECT_FALSE(ps->isPlaying());

    // The same object has to come back under the owner with its particles playing again, although
    // they were stopped when it was parked.
    engine::GameObject* again = pool.Get("Fx", GetParam(), owner, true);
    EXPECT_EQ(again, fx);
    EXPECT_EQ(fx->parent(), owner);
    session->Step(kFrame);
    for (auto* ps : recycle->particleSystems)
        EXPECT_TRUE(ps->isPlaying());
    recycle->OnceDemo(1.0f);
    Run(1.1f);
    EXPECT_FALSE(fx->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(FxTemplates, OneShotEffectTest,
                         ::testing::Values("hitFX", "levelUp", "levelUpFX"));

TEST_F(EffectsTest, EffectParkedEarlyIsNotParkedTwice) {
    auto& pool = game::ObjectPool::Instance();
    engine::GameObject* fx = pool.Get("Fx", "levelUp", true);
    ASSERT_NE(fx, nullptr);
    auto* recycle = fx->GetComponent<game::RecycleFx>();
    // Two returns are pending, at 1.0 s and 1.5 s, and the run below outlasts both. If both took
    // effect, the effect would be in the pool twice.
    recycle->OnceDemo(1.0f);
    recycle->OnceDemo(1.5f);
    Run(2.0f);
    // The first return cancelled the second: one parked entry, so one spawner gets it.
    EXPECT_EQ(pool.poolDic["levelUp(Clone)"].size(), 1u);
    // A direct call on an effect that is already parked must not add an entry either.
    recycle->RecycleDemo();
    EXPECT_EQ(pool.poolDic["levelUp(Clone)"].size(), 1u);
    // With a duplicate entry both calls would hand out the same object, and two spawners would
    // move and recycle one effect.
    engine::GameObject* a = pool.Get("Fx", "levelUp", true);
    engine::GameObject* b = pool.Get("Fx", "levelUp", true);
    EXPECT_EQ(a, fx);
    EXPECT_NE(b, fx);
}
