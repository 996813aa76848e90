#pragma once

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
class PrefStore;
} // namespace engine

namespace game {

// The whole game's state as one JSON object: the frame and clock, the game state, the open
// windows, every stored key, each manager's main fields and every scene object with its
// components' fields.
nlohmann::json DumpState(const engine::Engine& engine, const engine::PrefStore* store);

// Only the stored keys: key -> {"kind", "value"}.
nlohmann::json DumpPrefs(const engine::PrefStore& store);

} // namespace game
