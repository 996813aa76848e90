#pragma once

#include <filesystem>
#include <string>

namespace app {

class GameSession;

// The one line a headless run ends with, in a player's words: how long was played, the gold,
// and how far the garden, the factory and the market have come. Cheap: it reads the managers
// and the store, never the dump.
std::string PlaySummary(GameSession& session, const std::filesystem::path& store);

} // namespace app
