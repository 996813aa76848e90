#include "app/window/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kPeriod = 1.0 / 60.0;

// Plays frames that each take `cost` seconds, sleeping what the pacer says plus `overslept`:
// the times the frames start.
std::vector<double> Starts(app::FramePacer& pacer, int frames, double cost, double overslept,
                           double from = 0.0) {
    std::vector<double> starts;
    double t = from;
    for (int i = 0; i < frames; ++i) {
        starts.push_back(t);
        const double end = t + cost;
        const double wait = pacer.WaitAfter(t, end);
        t = end + (wait > 0.0 ? wait + overslept : 0.0);
    }
    return starts;
}

TEST(FramePacer, HoldsTheRateWhenSleepsRunLate) {
    // Sleeping a millisecond too long every frame would lose six frames a second; on a fixed
    // beat the next wait is shorter and the rate stays one frame a period.
    struct Case {
        double cost, overslept;
    };
    for (const Case c : {Case{0.004, 0.0}, Case{0.008, 0.001}, Case{0.012, 0.003}}) {
        app::FramePacer pacer(kPeriod);
        const std::vector<double> starts = Starts(pacer, 601, c.cost, c.overslept);
        EXPECT_NEAR(starts.back() - starts.front(), 600 * kPeriod, kPeriod)
            << "cost " << c.cost << ", overslept " << c.overslept;
    }
}

TEST(FramePacer, AFewLateFramesAreMadeUpByTheFramesAfterThem) {
    // Two frames of 30 ms (the machine busy) put play two periods behind its beat; the quick
    // frames after them wait less until it is back on the beat, so a second still holds 60.
    app::FramePacer pacer(kPeriod);
    std::vector<double> starts = Starts(pacer, 10, 0.005, 0.0);
    const double late = starts.back() + kPeriod;
    double t = late;
    for (int i = 0; i < 2; ++i) {
        pacer.WaitAfter(t, t + 0.030);
        t += 0.030;
    }
    starts = Starts(pacer, 49, 0.005, 0.0, t);
    EXPECT_NEAR(starts.back() - late, 50 * kPeriod, 1e-9);
}

TEST(FramePacer, SlowFramesFollowEachOtherWithoutWaiting) {
    app::FramePacer pacer(kPeriod);
    const std::vector<double> starts = Starts(pacer, 10, 0.025, 0.0);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], 0.025, 1e-9);
}

TEST(FramePacer, AStallStartsANewBeatRatherThanABurst) {
    app::FramePacer pacer(kPeriod);
    Starts(pacer, 30, 0.005, 0.0);
    // A second away (the window dragged), then frames as before: none comes early to make up
    // for the lost second.
    const double afterStall = 30 * kPeriod + 1.0;
    EXPECT_NEAR(pacer.WaitAfter(afterStall, afterStall + 0.005), kPeriod - 0.005, 1e-9);
    const std::vector<double> starts = Starts(pacer, 5, 0.005, 0.0, afterStall + kPeriod);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], kPeriod, 1e-9);
}

} // namespace
