#pragma once

#include "app/headless/autopilot/AutopilotStep.h"
#include "app/headless/autopilot/Pilot.h"

#include <nlohmann/json_fwd.hpp>

#include <iosfwd>
#include <memory>
#include <vector>

namespace app {

// A built-in player that plays through the joystick only: every frame it looks at the scene,
// decides where to go and feeds the same pointer events a finger would. It never moves the
// character itself and never calls into the game's state; it only reads what is there.
//
// Its play is a list of steps, one per area, asked in order each frame; the first with
// something to do takes the frame. An area joins by adding its own step. Once everything there
// is to buy is bought, it is finished and the run can end.
class MarketStep;
class ShopStep;

class Autopilot {
public:
    explicit Autopilot(std::ostream& out);
    ~Autopilot();

    // Looks and steers; call before each frame once play has started.
    void BeforeFrame(double playTime);
    const Pilot& pilot() const { return pilot_; }
    nlohmann::json Dump() const;
    // What it is doing now: the step that took the last frame, or "done" when none had
    // anything left to do.
    const char* phase() const { return phase_; }
    bool finished() const;

private:
    struct Entry {
        std::unique_ptr<AutopilotStep> step;
        bool resolved = false;
    };

    Pilot pilot_;
    std::vector<Entry> steps_;
    MarketStep* market_ = nullptr;
    ShopStep* shop_ = nullptr;
    AutopilotStep* last_ = nullptr; // the step that took the last frame
    bool started_ = false;
    const char* phase_ = "start";
};

} // namespace app
