#pragma once

#include <glm/glm.hpp>

namespace engine {
class Component;
}

namespace game {
class BattleWindow;
class EmployControl;
} // namespace game

namespace app {

class Pilot;

// Hires and upgrades workers the way a player does: taps the Workers button, the page's tab and
// the slot's hire or upgrade button at the places they are drawn on the screen, then closes the
// panel. One tap a frame; it reads the panel to know what the last tap did.
class HiringPanel {
public:
    enum class Result { Busy, Done, Failed };

    // Starts a hire or an upgrade of `slot` on `page`.
    void Begin(int page, int slot);
    // Plays one frame of it: Busy while it taps, Done once the panel is closed again after the
    // purchase, Failed when a button it needs is not where it could tap it (the panel is closed
    // again first).
    Result Play(Pilot& pilot);
    bool active() const { return stage_ != Stage::Idle; }
    static const game::EmployControl* Slot(int page, int slot);
    // Taps the middle of `button`'s rectangle; false when a tap there would land on something
    // else (the button hidden, covered or off the screen).
    static bool TapOn(Pilot& pilot, const engine::Component* button);

private:
    enum class Stage { Idle, Opening, Paging, Buying, Closing };

    Stage stage_ = Stage::Idle;
    int page_ = 0;
    int slot_ = 0;
    int levelBefore_ = 0;
    int taps_ = 0;
    bool failed_ = false;
};

} // namespace app
