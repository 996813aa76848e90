/*
 * Checks calls that a component schedules by name and the engine runs as its time advances: delay,
 * repetition, cancelling, and dropping along with the owner. The tests schedule on the fixture's
 * ticker, advance the engine frame by frame or in one long step, then compare what the callbacks
 * recorded.
 */
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {
struct Ticker : Component {};

struct TimedCallTest : ::testing::Test {
    Engine engine;
    // Has to stay below engine: members are initialised in declaration order, and the object needs
    // an engine to live in.
    Ticker* ticker = GameObject::Create("t")->AddComponent<Ticker>();
    void Run(double seconds, float dt = 1.0f / 60) {
        // Adding 0.5 rounds to the nearest frame count, so 0.2 s gives 12 frames even if the
        // division lands just under 12.
        const int frames = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < frames; ++i)
            engine.Step(dt);
    }
};
} // namespace

TEST_F(TimedCallTest, RepeatingCallFirstAfterDelayThenEveryInterval) {
    int calls = 0;
    ticker->InvokeRepeating("Tick", 0.25f, 0.25f, [&] { ++calls; });
    Run(0.2);
    EXPECT_EQ(calls, 0);
    Run(0.05);
    EXPECT_EQ(calls, 1) << "fires on the frame that reaches 0.25 s";
    Run(0.75);
    EXPECT_EQ(calls, 4);
    ticker->CancelInvoke("Tick");
    EXPECT_FALSE(ticker->IsInvoking("Tick"));
    Run(1.0);
    EXPECT_EQ(calls, 4);
}

TEST_F(TimedCallTest, CancelByNameLeavesOtherNames) {
    int a = 0, b = 0;
    ticker->Invoke("A", 0.1f, [&] { ++a; });
    ticker->Invoke("B", 0.1f, [&] { ++b; });
    ticker->CancelInvoke("A");
    Run(0.2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(ticker->IsInvoking("B")) << "a one-off call is done once it ran";
}

TEST_F(TimedCallTest, LongFrameCatchesUpInDueOrder) {
    std::vector<int> order;
    ticker->InvokeRepeating("R", 0.25f, 0.25f, [&] { order.push_back(1); });
    ticker->Invoke("Once", 0.6f, [&] { order.push_back(2); });
    // The calls fall due at 0.25, 0.5, 0.6, 0.75 and 1.0 s, so the one-off call belongs between
    // the second and third repeat.
    engine.Step(1.0f);
    EXPECT_EQ(order, (std::vector<int>{1, 1, 2, 1, 1}));
}

TEST_F(TimedCallTest, ScaledTimeStopsCallsUnscaledKeepsCounting) {
    int calls = 0;
    ticker->Invoke("X", 0.5f, [&] { ++calls; });
    engine.SetTimeScale(0.0f);
    Run(2.0);
    EXPECT_EQ(calls, 0);
    EXPECT_NEAR(engine.time().unscaledTime, 2.0, 1e-3);
    EXPECT_NEAR(engine.time().time, 0.0, 1e-9);
}

TEST_F(TimedCallTest, CallThatSchedulesAnotherDoesNotBreakTheQueue) {
    int chain = 0;
    // The lambda holds again by reference, so the variable must outlive the frames run below. The
    // links fire about 0.1 s apart and stop at the third.
    std::function<void()> again = [&] {
        ++chain;
        if (chain < 3)
            ticker->Invoke("Chain", 0.1f, again);
    };
    ticker->Invoke("Chain", 0.1f, again);
    Run(1.0);
    EXPECT_EQ(chain, 3);
}

TEST_F(TimedCallTest, DestroyedOwnerDropsItsCalls) {
    int calls = 0;
    ticker->InvokeRepeating("R", 0.1f, 0.1f, [&] { ++calls; });
    engine.Destroy(ticker->gameObject());
    Run(1.0);
    EXPECT_EQ(calls, 0);
}

// The engine keeps each name calls are scheduled under; more names than it makes room for
// ahead, and names longer than that room, still tell their calls apart.
TEST_F(TimedCallTest, CallsUnderManyNamesOfAnyLengthAreCancelledByTheirOwnName) {
    constexpr int kNames = 100;
    std::vector<int> calls(kNames, 0);
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) {
        // The long shared beginning means that a comparison cut short would mix the names up.
        names.push_back("AlikeLongBeginning" + std::to_string(i) +
                        std::string(static_cast<size_t>(i % 40), 'x'));
        ticker->InvokeRepeating(names.back(), 0.1f, 0.1f, [&calls, i] { ++calls[i]; });
    }
    for (int i = 1; i < kNames; i += 2)
        ticker->CancelInvoke(names[i]);
    // 0.35 s takes in the repeats at 0.1, 0.2 and 0.3 s, hence 3 calls.
    Run(0.35);
    for (int i = 0; i < kNames; ++i) {
        EXPECT_EQ(calls[i], i % 2 == 0 ? 3 : 0) << names[i];
        EXPECT_EQ(ticker->IsInvoking(names[i]), i % 2 == 0) << names[i];
    }
}
