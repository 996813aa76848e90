#include "app/headless/autopilot/Autopilot.h"

#include "app/headless/autopilot/FactoryStep.h"
#include "app/headless/autopilot/GardenStep.h"

#include <nlohmann/json.hpp>

namespace app {

Autopilot::Autopilot(std::ostream& out) : pilot_(out) {
    // Later areas first: a step plays only when it has something to do, so the garden, which
    // always has a crate to fill, comes last.
    steps_.push_back({std::make_unique<FactoryStep>()});
    steps_.push_back({std::make_unique<GardenStep>()});
}

Autopilot::~Autopilot() = default;

void Autopilot::BeforeFrame(double playTime) {
    pilot_.SetNow(playTime);
    if (!pilot_.Resolve())
        return;
    if (!started_) {
        started_ = true;
        pilot_.Note("play started");
    }
    for (Entry& e : steps_) {
        if (!e.resolved)
            e.resolved = e.step->Resolve();
        if (e.resolved)
            e.step->Observe(pilot_);
    }
    for (Entry& e : steps_) {
        if (e.resolved && e.step->Play(pilot_)) {
            phase_ = e.step->Phase();
            return;
        }
    }
    pilot_.Lift();
    phase_ = "done";
}

nlohmann::json Autopilot::Dump() const {
    nlohmann::json list = nlohmann::json::array();
    for (size_t i = 0; i < pilot_.milestoneCount(); ++i) {
        const Pilot::Milestone& m = pilot_.milestones()[i];
        list.push_back({{"time", m.time}, {"event", m.text.data()}});
    }
    nlohmann::json steps = nlohmann::json::array();
    for (const Entry& e : steps_)
        steps.push_back(e.step->Phase());
    return {{"phase", phase_}, {"steps", steps}, {"milestones", list}};
}

} // namespace app
