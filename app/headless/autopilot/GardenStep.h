#pragma once

#include "app/headless/autopilot/AutopilotStep.h"

namespace game {
class cocoaControl;
}

namespace app {

// The garden's share: buys the first tree on its spot, stands by it while the axe fills the
// crate, and walks off the tree's base so the crate goes onto the back. It plays whenever the
// hands are free; what to do with the crate is the next area's business.
class GardenStep : public AutopilotStep {
public:
    bool Resolve() override;
    void Observe(Pilot& pilot) override;
    bool Play(Pilot& pilot) override;
    const char* Phase() const override;

private:
    enum class Stage { ToTree, Facing, Paying, Chopping, Leaving };

    game::cocoaControl* tree_ = nullptr;
    Stage stage_ = Stage::ToTree;
};

} // namespace app
