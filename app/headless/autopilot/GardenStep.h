#pragma once

#include "app/headless/autopilot/AutopilotStep.h"

namespace game {
class cocoaControl;
}

namespace app {

// The garden's share: buys the first tree on its spot, stands by the tree with the most cocoa
// while the axe fills its crate, and walks off the tree's base so the crate goes onto the back.
// It plays whenever the hands are free; what to do with the crate is the next area's business.
class GardenStep : public AutopilotStep {
public:
    static constexpr int NotedCrates = 2;
    static constexpr double StalledCrateSeconds = 20.0;
    static constexpr double SkipTreeSeconds = 120.0;

    bool Resolve() override;
    void Observe(Pilot& pilot) override;
    bool Play(Pilot& pilot) override;
    void Yielded() override;
    const char* Phase() const override;

private:
    enum class Stage { ToTree, Facing, Paying, Chopping, Leaving };

    // The bought tree whose crate and branches hold the most cocoa; the first tree before any
    // is bought.
    game::cocoaControl* RichestTree() const;

    game::cocoaControl* tree_ = nullptr;
    Stage stage_ = Stage::ToTree;
    int crates_ = 0;
    int boxSeen_ = 0;
    double boxAt_ = 0.0;
    double now_ = 0.0;
    const game::cocoaControl* skipTree_ = nullptr;
    double skipUntil_ = 0.0;
};

} // namespace app
