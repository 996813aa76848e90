#pragma once

#include "game/boot/AwayMgr.h"

#include <optional>

namespace engine {
class PrefStore;
}

namespace app {

struct SessionOptions;

// What the business stored in `store` earns with nobody at the controls: a copy of it, kept in
// memory, is built and run by itself in fixed frames (the player standing where play starts,
// heard by nobody, showing no advert) for the settings' warm-up, while the workers take up their
// rounds and the customers come in, and is then measured for as long as the settings say, longer
// (up to their limit) while it has served too few customers for its takings to be a rate.
// The store itself is never written. None when the copy could not be built. No other session
// may be alive meanwhile: the game's managers are one per process.
std::optional<game::BusinessAlone> MeasureBusinessAlone(const engine::PrefStore& store,
                                                        const SessionOptions& options,
                                                        const game::AwaySettings& settings);

} // namespace app
