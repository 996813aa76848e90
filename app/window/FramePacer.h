#pragma once

namespace app {

// Spaces frames a fixed period apart when nothing else does (no vsync): each frame is due one
// period after the one before, on a fixed beat, so a frame that starts late (a sleep that
// overslept, a slow frame on a busy machine) is made up by shorter waits after it and the rate
// holds at one frame a period on average. A frame more than a quarter of a second behind its
// beat (a stall, a dragged window) starts a new beat instead of a burst of frames to catch up.
class FramePacer {
public:
    explicit FramePacer(double period) : period_(period) {}

    // A frame started at `start` and ended at `now` (seconds on one clock): how long to wait
    // before the next one starts, 0 when it is already due.
    double WaitAfter(double start, double now);

    // How far behind its beat, in periods, a frame may start and still be made up: a quarter of
    // a second at 60 frames a second, longer than a busy machine keeps a waiting game asleep.
    static constexpr double CatchUpPeriods = 15.0;

private:
    double period_;
    double due_ = 0.0; // when the frame now ending was due to start
    bool started_ = false;
};

} // namespace app
