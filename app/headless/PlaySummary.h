#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace app {

class GameSession;

// The one line a headless run ends with, in a player's words: how long was played, the gold,
// and how far the garden, the factory and the market have come. Cheap: it reads the managers
// and the store, never the dump.
std::string PlaySummary(GameSession& session, const std::filesystem::path& store);

// How a run that reached play ends, headless or in a window: everything played is committed to
// the store, then the summary line goes to `out` (unless `print` is false: the dump has taken
// standard output). False, with the reason on `err`, when the store could not be written.
bool SaveAndSummarise(GameSession& session, const std::filesystem::path& store, bool print,
                      std::ostream& out, std::ostream& err);

} // namespace app
