#pragma once

#include "app/headless/autopilot/AutopilotStep.h"

namespace engine {
class GameObject;
}

namespace game {
class DisplayControl;
class Factory0Control;
} // namespace game

namespace app {

// The factory's share: opens the factory on its free pad with the first crate, tips every crate
// into the intake, and after a couple of crates waits at line 1's pickup for its chocolate.
class FactoryStep : public AutopilotStep {
public:
    // Crates tipped in before it goes to collect chocolate.
    static constexpr int CratesBeforeCollecting = 2;
    // At the pickup it leaves once the stack is full, or once nothing has come for this long
    // with the intake and the pickup both empty.
    static constexpr double IdleAtPickupSeconds = 20.0;

    bool Resolve() override;
    bool Play(Pilot& pilot) override;
    const char* Phase() const override;

private:
    enum class Stage { Waiting, ToPad, Unlocking, Delivering, Collecting, Done };

    bool Deliver(Pilot& pilot);
    bool Collect(Pilot& pilot);

    game::Factory0Control* intake_ = nullptr;
    game::DisplayControl* pickup_ = nullptr;
    engine::GameObject* factory_ = nullptr;
    engine::GameObject* pad_ = nullptr;
    engine::GameObject* dropZone_ = nullptr;
    engine::GameObject* sign_ = nullptr;
    Stage stage_ = Stage::Waiting;
    int crates_ = 0;
    int carried_ = 0;
    double lastChange_ = 0.0;
};

} // namespace app
