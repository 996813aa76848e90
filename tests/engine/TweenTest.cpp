/*
 * Drives tweens by stepping an engine through frames of fixed length and checks values, callbacks
 * and lifetimes. A test starts tweens through the DO functions, sets options on the returned
 * handle, runs a number of frames, and compares the driven value or the journal of callbacks with
 * what that much time should give. A tween reads its start on its first step and not on creation,
 * which several tests rely on, and it outlives a dropped handle because the engine's tween manager
 * holds it too.
 */
#include "engine/tween/Tween.h"
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

// Steps its engine by fixed frame times, so tests can count frames: 0.5 s is 30 frames of kFrame.
// Callbacks write to the journal, which turns their order into something that can be compared.
struct TweenTest : ::testing::Test {
    Engine engine;
    std::vector<std::string> journal;

    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i)
            engine.Step(dt);
    }
    Transform& NewTransform(const std::string& name, GameObject* parent = nullptr) {
        return GameObject::Create(name, parent)->transform();
    }
};

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Distance between two angles in degrees, the short way round.
float AngleGap(float a, float b) {
    // For 350 and 10 the difference is 340 and the result 20. The fmod also folds differences of
    // more than a full turn.
    const float d = std::fmod(std::abs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// Destroys an object from its LateUpdate, after the tweens have stepped in that frame, then
// starts a tween on it while it still awaits being freed.
struct LateDestroyer : Component {
    GameObject* victim = nullptr;
    TweenPtr afterwards;
    void LateUpdate() override {
        if (!victim)
            return;
        Engine::Current().Destroy(victim);
        // The object is destroyed but its memory lasts until the end of the frame, so its
        // transform may still be reached here and could not be a frame later.
        afterwards = DOMove(victim->transform(), {1, 1, 1}, 1.0f);
        // Makes this happen once; the pointer would dangle after this frame.
        victim = nullptr;
    }
};

} // namespace

// ---- easing ----

struct EaseCase {
    Ease ease;
    // Out curves mirror In curves, so their halves add up to 1: 0.25 and 0.75 for Quad. The Back
    // curves run past their ends, which puts InBack below 0 and OutBack above 1 here.
    float atHalf;
};

class EaseCurveTest : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseCurveTest, StartsAtZeroEndsAtOneAndPassesItsMidpoint) {
    const EaseCase c = GetParam();
    EXPECT_NEAR(Evaluate(c.ease, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(Evaluate(c.ease, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.atHalf, 1e-5f);
    EXPECT_NEAR(Evaluate(c.ease, -2.0f), 0.0f, 1e-6f) << "progress is clamped";
    EXPECT_NEAR(Evaluate(c.ease, 3.0f), 1.0f, 1e-6f) << "progress is clamped";
}

INSTANTIATE_TEST_SUITE_P(
    Curves, EaseCurveTest,
    ::testing::Values(EaseCase{Ease::Linear, 0.5f}, EaseCase{Ease::InSine, 0.2928932f},
                      EaseCase{Ease::OutSine, 0.7071068f}, EaseCase{Ease::InOutSine, 0.5f},
                      EaseCase{Ease::InQuad, 0.25f}, EaseCase{Ease::OutQuad, 0.75f},
                      EaseCase{Ease::InOutQuad, 0.5f}, EaseCase{Ease::InCubic, 0.125f},
                      EaseCase{Ease::OutCubic, 0.875f}, EaseCase{Ease::InOutCubic, 0.5f},
                      EaseCase{Ease::InBack, -0.0876975f}, EaseCase{Ease::OutBack, 1.0876975f},
                      EaseCase{Ease::InOutBack, 0.5f}));

TEST_F(TweenTest, DefaultEaseIsOutQuadAndLinearCanBeChosen) {
    float byDefault = -1, linear = -1;
    TweenPtr a = DOValue(0, 1, 1.0f, [&](float v) { byDefault = v; });
    // The handle is dropped at once and the tween still runs to be checked below.
    DOValue(0, 1, 1.0f, [&](float v) { linear = v; })->SetEase(Ease::Linear);
    EXPECT_EQ(a->ease(), Ease::OutQuad);
    Frames(2, 0.25f);
    // Half the time has passed: OutQuad gives 1 - 0.5 * 0.5 = 0.75 where linear gives 0.5.
    EXPECT_NEAR(byDefault, 0.75f, 1e-5f);
    EXPECT_NEAR(linear, 0.5f, 1e-5f);
}

// ---- stepping and completion ----

TEST_F(TweenTest, LastStepSetsExactEndValueThenUpdateThenComplete) {
    Transform& t = NewTransform("box");
    // Fractions that a float holds inexactly. Interpolating could land a hair off, so exact
    // equality shows that the last step writes the end value itself.
    const glm::vec3 end{1.1f, -2.3f, 7.7f};
    TweenPtr tw = DOLocalMove(t, end, 0.5f)->SetEase(Ease::OutBack);
    tw->OnUpdate([&] { journal.push_back(t.localPosition() == end ? "update at end" : "update"); });
    tw->OnComplete(
        [&] { journal.push_back(t.localPosition() == end ? "complete at end" : "complete"); });
    // 29 frames come to 0.483 s, with one update each.
    Frames(29);
    EXPECT_TRUE(tw->IsActive());
    EXPECT_EQ(journal.size(), 29u);
    journal.clear();
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"update at end", "complete at end"}))
        << "30 frames of 1/60 s finish a 0.5 s tween";
    EXPECT_EQ(t.localPosition(), end);
    EXPECT_FALSE(tw->IsActive());
    EXPECT_TRUE(tw->IsComplete());
    EXPECT_FLOAT_EQ(tw->Elapsed(), 0.5f);
    Frames(5);
    EXPECT_EQ(journal.size(), 2u) << "nothing after completion";
}

struct LengthCase {
    float delay;
    float duration;
    float dt;
    int frames; // (delay + duration) / dt
};

// TweenTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class LengthTest : public TweenTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(LengthTest, FinishesOnTheFrameThatReachesItsLength) {
    // Summed frame times can land a hair short of the length; that must not cost a frame.
    const LengthCase c = GetParam();
    TweenPtr tw = DOValue(0, 1, c.duration, nullptr)->SetDelay(c.delay);
    // Both sides are pinned down: a 0.3 s tween at 0.1 s a frame must still run after 2 frames and
    // be over after 3.
    Frames(c.frames - 1, c.dt);
    EXPECT_TRUE(tw->IsActive());
    Frames(1, c.dt);
    EXPECT_TRUE(tw->IsComplete());
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, LengthTest,
                         ::testing::Values(LengthCase{0, 0.5f, kFrame, 30},
                                           LengthCase{0, 0.5f, 0.02f, 25},
                                           LengthCase{0, 0.3f, 0.1f, 3},
                                           LengthCase{0, 1.2f, 0.05f, 24},
                                           LengthCase{0.3f, 0.3f, 0.1f, 6}));

TEST_F(TweenTest, CompletionsWithinAFrameComeInCreationOrder) {
    // Different lengths, all finished by one long frame: creation order, not length, decides.
    DOValue(0, 1, 0.3f, nullptr)->OnComplete([&] { journal.push_back("A"); });
    DOValue(0, 1, 0.1f, nullptr)->OnComplete([&] { journal.push_back("B"); });
    DOValue(0, 1, 0.2f, nullptr)->OnComplete([&] { journal.push_back("C"); });
    // Ordered by length the list would read B, C, A.
    engine.Step(1.0f);
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(TweenTest, TweenMadeInACallbackTakesItsFirstStepNextFrame) {
    DOValue(0, 1, 0.0f, nullptr)->OnComplete([&] {
        journal.push_back("first done");
        // Made while the tweens are being stepped. Were it stepped in the same frame, its zero
        // length would finish it at once and "second done" would already be in the journal after
        // one frame.
        DOValue(0, 1, 0.0f, nullptr)->OnComplete([&] { journal.push_back("second done"); });
    });
    DOValue(0, 1, 0.0f, nullptr)->OnComplete([&] { journal.push_back("sibling done"); });
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"first done", "sibling done"}));
    Frames(1);
    EXPECT_EQ(journal.back(), "second done");
    EXPECT_EQ(Tweens::Current().ActiveCount(), 0u);
}

class ZeroLengthTest : public TweenTest, public ::testing::WithParamInterface<float> {};

TEST_P(ZeroLengthTest, CompletesOnItsFirstStep) {
    float value = 3;
    int completions = 0;
    DOFloat([&] { return value; }, [&](float v) { value = v; }, 9, GetParam())->OnComplete([&] {
        ++completions;
    });
    EXPECT_EQ(value, 3) << "nothing moves before the first step";
    Frames(1);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(completions, 1);
}

// A negative length and NaN must behave like zero. With NaN a test such as elapsed >= duration is
// false however much time passes, so it would not end the tween by itself.
INSTANTIATE_TEST_SUITE_P(Durations, ZeroLengthTest,
                         ::testing::Values(0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()));

TEST_F(TweenTest, UnscaledTweenRunsWhileTimeIsStoppedScaledOneWaits) {
    float scaled = 0, unscaled = 0;
    bool unscaledDone = false;
    DOValue(0, 1, 0.3f, [&](float v) { scaled = v; });
    DOValue(0, 1, 0.3f, [&](float v) { unscaled = v; })->SetUpdate(true)->OnComplete([&] {
        unscaledDone = true;
    });
    engine.SetTimeScale(0.0f);
    Frames(18);
    EXPECT_TRUE(unscaledDone) << "0.3 s of real time is 18 frames";
    EXPECT_EQ(unscaled, 1.0f);
    EXPECT_EQ(scaled, 0.0f) << "a scaled tween stands still while time is stopped";
    // The scaled tween has not moved yet, so it still needs its whole 0.3 s: 9 frames of 2/60 s.
    engine.SetTimeScale(2.0f);
    Frames(9);
    EXPECT_EQ(scaled, 1.0f) << "and runs at double speed with a time scale of 2";
}

TEST_F(TweenTest, DelayWaitsThenReadsTheStartWhereTheObjectIsThen) {
    Transform& t = NewTransform("coin");
    int updates = 0;
    // In frames of 1/60 s the delay takes 15 and the move 30. The checks fall on frame 14, still
    // waiting, on 30, halfway through the move, and on 45, its end.
    TweenPtr tw = DOLocalMove(t, {10, 0, 0}, 0.5f)->SetDelay(0.25f)->SetEase(Ease::Linear);
    tw->OnUpdate([&] { ++updates; });
    Frames(10);
    t.SetLocalPosition({4, 0, 0}); // placed during the wait
    Frames(4);
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(tw->IsPlaying()) << "a delay counts as playing";
    Frames(16);
    // Start 4, end 10, half done: 4 + 6 * 0.5 = 7. A start read when the tween was made would give
    // 5.
    EXPECT_NEAR(t.localPosition().x, 7.0f, 1e-4f) << "halfway from where it stood at the start";
    EXPECT_NEAR(tw->Elapsed(), 0.25f, 1e-5f) << "the delay is not counted";
    Frames(15);
    EXPECT_TRUE(tw->IsComplete());
    EXPECT_EQ(t.localPosition().x, 10.0f);
}

TEST_F(TweenTest, PausedTweenHoldsUntilPlayed) {
    float v = 0;
    TweenPtr tw = DOValue(0, 1, 0.5f, [&](float x) { v = x; })->SetEase(Ease::Linear);
    Frames(15);
    tw->Pause();
    // Twice the tween's whole length, so time counted during the pause would finish it.
    Frames(60);
    EXPECT_NEAR(v, 0.5f, 1e-5f);
    EXPECT_TRUE(tw->IsActive());
    EXPECT_FALSE(tw->IsPlaying());
    tw->Play();
    Frames(15);
    EXPECT_TRUE(tw->IsComplete());
}

// ---- Complete and Kill ----

TEST_F(TweenTest, CompleteJumpsToTheEndAndRunsEachCallbackOnce) {
    Transform& t = NewTransform("crate");
    int updates = 0, completions = 0;
    TweenPtr tw = DOLocalMove(t, {0, 2, 0}, 0.5f)->SetDelay(1.0f);
    tw->OnUpdate([&] { ++updates; })->OnComplete([&] { ++completions; });
    Frames(3); // still waiting out its delay
    // The rest of the delay is skipped, and update and completion both run inside this call, with
    // no frame needed.
    tw->Complete();
    EXPECT_EQ(t.localPosition(), glm::vec3(0, 2, 0));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(completions, 1);
    tw->Complete();
    tw->Kill(true);
    // Delay and move together are 90 frames, so a tween that was still running would show itself
    // here.
    Frames(100);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillStopsWhereItIsWithoutCompletionAndLaterCompleteDoesNothing) {
    float v = 0;
    int completions = 0;
    TweenPtr tw = DOValue(0, 10, 1.0f, [&](float x) { v = x; })->SetEase(Ease::Linear);
    tw->OnComplete([&] { ++completions; });
    Frames(30);
    tw->Kill();
    EXPECT_FALSE(tw->IsActive());
    EXPECT_FALSE(tw->IsComplete());
    // A killed tween is over, so completing it must neither move the value to 10 nor run the
    // callback.
    tw->Complete();
    Frames(60);
    EXPECT_NEAR(v, 5.0f, 1e-4f);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, KillFromInsideOwnUpdateIsSafeAndSkipsCompletion) {
    // Killed on an ordinary step it stays where it was; killed on its last step it keeps the
    // end value, but in neither case does OnComplete run.
    for (const float duration : {1.0f, 0.0f}) {
        float v = 0;
        int completions = 0;
        TweenPtr tw = DOValue(0, 10, duration, [&](float x) { v = x; })->SetEase(Ease::Linear);
        // A raw pointer, as a captured handle would be one more owner and the reset below would no
        // longer leave the manager as the sole one.
        Tween* self = tw.get();
        tw->OnUpdate([self] { self->Kill(); })->OnComplete([&] { ++completions; });
        tw.reset(); // only the manager holds it now
        Frames(3);
        EXPECT_EQ(completions, 0) << "duration " << duration;
        // One step of the 1 s tween moves v by 10 / 60, about 0.167; the zero length one has
        // already written its end, 10, when its update kills it.
        EXPECT_NEAR(v, duration > 0 ? 10 * kFrame : 10.0f, 1e-4f) << "duration " << duration;
    }
    EXPECT_EQ(Tweens::Current().ActiveCount(), 0u);
}

TEST_F(TweenTest, CompleteOrNewUpdateFromInsideOwnUpdateRunsOnce) {
    int firstUpdates = 0, secondUpdates = 0, completions = 0;
    TweenPtr tw = DOValue(0, 1, 1.0f, nullptr);
    Tween* self = tw.get();
    auto keepAlive = std::make_shared<int>(0); // ASan sees it if a replaced callback runs on
    tw->OnUpdate([self, keepAlive, &firstUpdates, &secondUpdates] {
        ++firstUpdates;
        // Replaces the function that is running. Its captures have to live until it returns, or
        // the next line would use a freed keepAlive.
        self->OnUpdate([&secondUpdates] { ++secondUpdates; });
        ++*keepAlive; // still inside the callback that was just replaced
    });
    tw->OnComplete([&] { ++completions; });
    // Leaves the callback's copy as the last owner, so destroying the callback too early would
    // free the int.
    keepAlive.reset();
    Frames(1);
    EXPECT_EQ(firstUpdates, 1);
    // Complete calls the update once more, from within the update. That nested call reaches
    // Complete again, which must do nothing by then, or the two would recurse without end. The 2
    // expected below also shows that the callback set during the first frame did not run in that
    // frame.
    tw->OnUpdate([self, &secondUpdates] {
        ++secondUpdates;
        self->Complete();
    });
    Frames(1);
    EXPECT_EQ(secondUpdates, 2) << "the step's call, then the completion's call";
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillTweensOfStopsOnlyThatTargetInCreationOrder) {
    Transform& a = NewTransform("a");
    Transform& b = NewTransform("b");
    DOLocalMove(a, {1, 0, 0}, 1.0f)->OnComplete([&] { journal.push_back("a move"); });
    DOLocalMove(b, {1, 0, 0}, 1.0f)->OnComplete([&] { journal.push_back("b move"); });
    DOScale(a, 2.0f, 1.0f)->OnComplete([&] { journal.push_back("a scale"); });
    int label = 0;
    // A tween on a plain variable has no object to be found by, so it is given the variable's
    // address as its target.
    DOInt([&] { return label; }, [&](int v) { label = v; }, 50, 1.0f)
        ->SetTarget(&label)
        ->OnComplete([&] { journal.push_back("label"); });

    // With true the tweens are finished and not just stopped. The move of b, made between the two,
    // is left alone.
    EXPECT_EQ(KillTweensOf(&a, true), 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"a move", "a scale"}));
    EXPECT_EQ(a.localPosition(), glm::vec3(1, 0, 0));
    EXPECT_EQ(a.localScale(), glm::vec3(2));

    EXPECT_EQ(KillTweensOf(b.gameObject()), 1) << "the object finds its transform's tweens";
    EXPECT_EQ(KillTweensOf(&label), 1);
    EXPECT_EQ(KillTweensOf(&label), 0);
    Frames(90);
    EXPECT_EQ(journal.size(), 2u) << "killed without completion";
    EXPECT_EQ(b.localPosition(), glm::vec3(0)) << "killed before its first step";
}

// ---- what tweens drive ----

TEST_F(TweenTest, MoveTweensWorldOrLocalUnderAMovedParent) {
    GameObject* parent = GameObject::Create("parent");
    // With this offset and scale the world point (12, 4, 0) is the local point ((12 - 10) / 2, 4 /
    // 2, 0) = (1, 2, 0), so both tweens aim for the same place.
    parent->transform().SetLocalPosition({10, 0, 0});
    parent->transform().SetLocalScale(glm::vec3(2));
    Transform& world = NewTransform("world", parent);
    Transform& local = NewTransform("local", parent);
    DOMove(world, {12, 4, 0}, 0.2f);
    DOLocalMove(local, {1, 2, 0}, 0.2f);
    Frames(12);
    ExpectNear(world.position(), {12, 4, 0});
    ExpectNear(world.localPosition(), {1, 2, 0});
    // Compared exactly, while the world tween's result passes through the parent's offset and
    // scale and gets a tolerance.
    EXPECT_EQ(local.localPosition(), glm::vec3(1, 2, 0));
    ExpectNear(local.position(), {12, 4, 0});
}

// Yaws are in degrees. The target is in world or local space depending on the flag, but the
// expected yaws are in world space. Under the parent turned by 90, a start at world 80 is local
// -10, and the local target 10 is world 100.
struct TurnCase {
    const char* name;
    bool world;
    float parentYaw;
    float startWorldYaw;
    float targetYaw;
    float midWorldYaw; // where the turn is halfway
    float endWorldYaw;
};

class TurnTest : public TweenTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, TurnsTheShortWayAndEndsOnTheGivenAngles) {
    const TurnCase c = GetParam();
    GameObject* parent = GameObject::Create("parent");
    parent->transform().SetLocalEulerAngles({0, c.parentYaw, 0});
    Transform& t = NewTransform("tree", parent);
    t.SetEulerAngles({0, c.startWorldYaw, 0});
    const float startYaw = t.eulerAngles().y;
    TweenPtr tw = c.world ? DORotate(t, {0, c.targetYaw, 0}, 1.0f)
                          : DOLocalRotate(t, {0, c.targetYaw, 0}, 1.0f);
    tw->SetEase(Ease::Linear);
    // Each turn covers 20 degrees, so no frame may stray further than that from the start. The
    // other way round would reach a gap of 180.
    float widest = 0;
    tw->OnUpdate([&] { widest = std::max(widest, AngleGap(t.eulerAngles().y, startYaw)); });
    Frames(30);
    EXPECT_LT(AngleGap(t.eulerAngles().y, c.midWorldYaw), 0.01f) << t.eulerAngles().y;
    Frames(30);
    EXPECT_LT(AngleGap(t.eulerAngles().y, c.endWorldYaw), 0.01f) << t.eulerAngles().y;
    EXPECT_LE(widest, 20.01f) << "never swings the long way";
    if (!c.world) {
        EXPECT_EQ(t.localEulerAngles(), glm::vec3(0, c.targetYaw, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Turns, TurnTest,
    ::testing::Values(TurnCase{"WorldAcrossZero", true, 0, 350, 10, 0, 10},
                      TurnCase{"WorldBackAcrossZero", true, 0, 10, 350, 0, 350},
                      TurnCase{"WorldUnderTurnedParent", true, 90, 350, 10, 0, 10},
                      TurnCase{"LocalUnderTurnedParent", false, 90, 80, 10, 90, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, RotationTweenMovesEveryAxisTowardsANegativeTarget) {
    // The shake of a hit tree: a tilt towards the hitter, then back upright.
    Transform& t = NewTransform("model");
    // 9 frames out and 12 back. The second tween is made in the callback of the first, so its
    // first step comes a frame later.
    DORotate(t, {-15, 0, 15}, 0.15f)->OnComplete([&] { DORotate(t, {0, 0, 0}, 0.2f); });
    Frames(9);
    // Compares where the up axis points instead of Euler angles, since one rotation can be written
    // as several sets of angles.
    const glm::vec3 tilted = t.rotation() * glm::vec3(0, 1, 0);
    const glm::vec3 expected = Transform::EulerToQuat({-15, 0, 15}) * glm::vec3(0, 1, 0);
    ExpectNear(tilted, expected);
    Frames(12);
    ExpectNear(t.rotation() * glm::vec3(0, 1, 0), {0, 1, 0});
}

TEST_F(TweenTest, ScaleTweensUniformOrPerAxis) {
    Transform& a = NewTransform("a");
    Transform& b = NewTransform("b");
    a.SetLocalScale(glm::vec3(0));
    DOScale(a, 1.0f, 0.3f)->SetEase(Ease::Linear);
    DOScale(b, {2, 3, 4}, 0.3f);
    Frames(9);
    ExpectNear(a.localScale(), glm::vec3(0.5f));
    Frames(9);
    EXPECT_EQ(a.localScale(), glm::vec3(1));
    EXPECT_EQ(b.localScale(), glm::vec3(2, 3, 4));
}

TEST_F(TweenTest, FloatTweenReadsItsStartOnTheFirstStep) {
    float alpha = 1.0f;
    DOFloat([&] { return alpha; }, [&](float v) { alpha = v; }, 0.0f, 0.2f)->SetEase(Ease::Linear);
    alpha = 0.5f; // a window reset before the frame runs
    Frames(6);
    // From 0.5 towards 0, half done. A start read when the tween was made would give 0.5 here.
    EXPECT_NEAR(alpha, 0.25f, 1e-5f);
    Frames(6);
    EXPECT_EQ(alpha, 0.0f);
}

struct CountCase {
    int from;
    int to;
    int atHalf; // nearest whole number, halves away from zero
};

class CountTest : public TweenTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountTest, IntTweenWritesWholeNumbersAndEndsOnTheTarget) {
    const CountCase c = GetParam();
    int label = c.from;
    std::vector<int> shown;
    DOInt([&] { return label; },
          [&](int v) {
              label = v;
              shown.push_back(v);
          },
          c.to, 1.0f)
        ->SetEase(Ease::Linear);
    Frames(30);
    EXPECT_EQ(label, c.atHalf);
    Frames(30);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), c.to);
    // Neighbours may be equal, as a count to 3 spread over 60 frames repeats itself.
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_TRUE(c.to >= c.from ? shown[i] >= shown[i - 1] : shown[i] <= shown[i - 1])
            << "a count never steps back";
}

// The halves 1.5 and -1.5 go to 2 and -2. The last case is beyond float precision: near 100000000
// neighbouring floats lie 8 apart, so a count computed in float could not give 100000005.
INSTANTIATE_TEST_SUITE_P(Counts, CountTest,
                         ::testing::Values(CountCase{0, 100, 50}, CountCase{0, 3, 2},
                                           CountCase{0, -3, -2}, CountCase{250, 0, 125},
                                           CountCase{100000000, 100000010, 100000005}));

TEST_F(TweenTest, ValueTweenDrivesAThrowAlongItsProgress) {
    Transform& piece = NewTransform("piece");
    std::vector<float> ts;
    TweenPtr tw = DOValue(0, 1, 0.5f, [&](float t) {
                      ts.push_back(t);
                      // straight line plus a lift of 1 at the top
                      piece.SetLocalPosition({2 * t, 4 * (t - t * t), 0});
                  })->SetEase(Ease::Linear);
    Frames(15);
    // At t = 0.5, x = 2 * 0.5 = 1 and y = 4 * (0.5 - 0.25) = 1, the top of the throw.
    ExpectNear(piece.localPosition(), {1, 1, 0});
    Frames(15);
    EXPECT_EQ(ts.back(), 1.0f);
    // t is exactly 1 on the last step, so the lift is exactly 0 and equality holds.
    EXPECT_EQ(piece.localPosition(), glm::vec3(2, 0, 0));
    EXPECT_EQ(ts.size(), 30u);
}

// ---- lifetime ----

TEST_F(TweenTest, TweenOfADestroyedObjectIsDroppedSilently) {
    // Destroyed outside a frame (freed at once), from a LateUpdate (freed at the end of the
    // frame, before its tween would step again), or with its parent.
    GameObject* now = GameObject::Create("now");
    GameObject* late = GameObject::Create("late");
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent);
    for (GameObject* go : {now, late, child})
        DOMove(go->transform(), {5, 5, 5}, 1.0f)->OnComplete([&] { journal.push_back("done"); });
    // Drives no object of its own; the link makes it end with parent.
    DOValue(0, 1, 1.0f, nullptr)->SetLink(parent)->OnComplete([&] { journal.push_back("linked"); });
    auto* killer = GameObject::Create("killer")->AddComponent<LateDestroyer>();
    killer->victim = late;

    // The LateUpdate of the first frame destroys late, whose tween is then dropped. Left are the
    // tweens of now and child and the linked one, hence the 3 below.
    Frames(2);
    ASSERT_TRUE(killer->afterwards);
    EXPECT_FALSE(killer->afterwards->IsActive()) << "made on a destroyed object: dropped at once";
    EXPECT_EQ(Tweens::Current().ActiveCount(), 3u);
    engine.Destroy(now);
    engine.Destroy(parent);
    EXPECT_EQ(Tweens::Current().ActiveCount(), 0u);
    Frames(90);
    EXPECT_TRUE(journal.empty());
}

TEST_F(TweenTest, CallbackHoldingItsOwnHandleIsLetGoOnceOver) {
    std::weak_ptr<Tween> completed, killed;
    {
        TweenPtr a = DOValue(0, 1, 0.1f, nullptr);
        // The tween owns the callback and the callback owns the tween, a cycle that shared_ptr
        // cannot free by itself. It has to be broken by dropping the callbacks once the tween
        // completes or is killed.
        a->OnComplete([a] { (void)a; });
        completed = a;
        TweenPtr b = DOValue(0, 1, 1.0f, nullptr);
        b->OnUpdate([b] { (void)b; });
        killed = b;
    }
    Frames(1);
    killed.lock()->Kill();
    Frames(6);
    EXPECT_TRUE(completed.expired());
    EXPECT_TRUE(killed.expired());
}

TEST_F(TweenTest, EachEngineHasItsOwnTweensAndAHandleMayOutliveIt) {
    TweenPtr orphan;
    bool orphanCompleted = false;
    {
        Engine inner;
        // The newly built engine is the current one, so the object and its tween go there and not
        // to the fixture's engine.
        Transform& t = NewTransform("gone");
        orphan = DOMove(t, {1, 1, 1}, 1.0f);
        orphan->OnComplete([&] { orphanCompleted = true; });
        EXPECT_EQ(Tweens::Current().ActiveCount(), 1u);
        EXPECT_EQ(Tweens::Of(engine).ActiveCount(), 0u);
    }
    orphan->Complete(); // its transform is freed: this must not touch it
    orphan->Kill();
    EXPECT_FALSE(orphanCompleted);
    EXPECT_FALSE(orphan->IsActive());
    {
        // The same address may be used again, so tweens looked up by an engine's address alone
        // could turn out to be those of the old one.
        Engine next; // often built where the last one stood
        EXPECT_EQ(Tweens::Current().ActiveCount(), 0u);
        float v = 0;
        DOValue(0, 1, 0.0f, [&](float x) { v = x; });
        // Frames() would step the fixture's engine, not this one.
        next.Step(kFrame);
        EXPECT_EQ(v, 1.0f) << "the new engine steps its own tweens";
    }
}

// Tweens are kept and handed out again once let go: a tween made from the memory of a finished
// one carries none of its callbacks, and what the finished one's callbacks held is let go.
TEST_F(TweenTest, ATweenReusingAFinishedOnesMemoryStartsClean) {
    auto held = std::make_shared<int>(0);
    int firstDone = 0;
    {
        TweenPtr first = DOValue(0, 1, 0.1f, [held](float) { ++*held; });
        first->OnComplete([&firstDone, held] { ++firstDone; });
    }
    Frames(10);
    EXPECT_EQ(firstDone, 1);
    // While the first tween ran there were three owners: this variable and the captures of its two
    // callbacks. Back at 1 means both callbacks were destroyed.
    EXPECT_EQ(held.use_count(), 1);

    int steps = 0;
    TweenPtr second = DOValue(0, 1, 0.1f, [&steps](float) { ++steps; });
    Frames(10);
    EXPECT_TRUE(second->IsComplete());
    // A leftover completion callback would make this 2, and a leftover setter would push the held
    // number past 6.
    EXPECT_EQ(firstDone, 1);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(*held, 6); // the first one's steps only: 0.1 s at 60 frames a second
}
