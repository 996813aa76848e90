#pragma once

#include "app/headless/autopilot/AutopilotStep.h"

#include <array>

namespace engine {
class GameObject;
}

namespace game {
class DisplayControl;
class Factory0Control;
class FactoryControl;
} // namespace game

namespace app {

// The factory's share: opens the factory on its free pad with the first crate, tips every crate
// into the intake, and fetches finished chocolate from the pickups whose kind the market sells
// and has shelf room for, the most valuable kind first, before a pickup fills up and turns
// pieces away.
class FactoryStep : public AutopilotStep {
public:
    // Crates tipped in before the first walk to a pickup.
    static constexpr int CratesBeforeCollecting = 2;
    // A pickup worth the walk: a full stack's worth, or nearly full whatever the stack.
    static constexpr int WorthCollecting = 5;
    // At the pickup it leaves once the stack is full, or once nothing has come for this long
    // with the pickup empty.
    static constexpr double IdleAtPickupSeconds = 6.0;
    // The very first chocolate may take a while to come down the line.
    static constexpr double FirstIdleAtPickupSeconds = 20.0;

    bool Resolve() override;
    void Observe(Pilot& pilot) override;
    bool Play(Pilot& pilot) override;
    const char* Phase() const override;

private:
    enum class Stage { Waiting, ToPad, Unlocking, Delivering, Collecting };

    bool Deliver(Pilot& pilot);
    bool Collect(Pilot& pilot);
    // The line to fetch from now, 0 when none is worth the walk.
    int LineToCollect(const Pilot& pilot) const;

    game::Factory0Control* intake_ = nullptr;
    std::array<game::FactoryControl*, 5> lines_{};
    engine::GameObject* factory_ = nullptr;
    engine::GameObject* pad_ = nullptr;
    engine::GameObject* dropZone_ = nullptr;
    Stage stage_ = Stage::Waiting;
    int crates_ = 0;
    int line_ = 0; // the line being collected from
    int carried_ = 0;
    bool firstCollected_ = false;
    double lastChange_ = 0.0;
};

} // namespace app
