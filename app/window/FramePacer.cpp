/*
 * Moves a due time on by one period per call and returns the time left until it, at least zero.
 */
#include "app/window/FramePacer.h"

#include <algorithm>

namespace app {

double FramePacer::WaitAfter(double start, double now) {
    if (!started_ || start - due_ > CatchUpPeriods * period_)
        due_ = start;
    started_ = true;
    due_ += period_;
    return std::max(0.0, due_ - now);
}

} // namespace app
