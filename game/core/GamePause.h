#pragma once

#include "game/core/Singleton.h"

#include <set>

namespace game {

// Whether play stands still. A window that the player is looking at instead of the game (the
// pause window, the settings) holds the game still while it is open: the world's clock stops
// (time scale 0), so nothing grows, walks, pays or is paid, while windows still animate and take
// taps on real time. Play goes on when the last holder lets go.
class GamePause : public Singleton<GamePause> {
public:
    void Hold(const void* holder);
    void Release(const void* holder);
    bool Stopped() const { return !holders_.empty(); }

private:
    void Apply() const;

    std::set<const void*> holders_;
};

} // namespace game
