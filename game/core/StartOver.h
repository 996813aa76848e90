#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace game {

// "Reset progress": the player starts a new game on the same store. The old game is never
// lost: a whole copy of the store is kept beside it first ("<store>.before-reset-<when>"),
// which no backup rotation touches, and nothing is reset when that copy cannot be made. The
// player's settings stay as they are. The world in memory still holds the old game, so whoever
// runs the session builds it again from the emptied store once the frame is over (Requested).
class StartOver {
public:
    // Keeps the copy, empties the store but for the settings and commits. False, with the
    // reason in `why`, when the copy could not be made: then nothing changed.
    static bool Begin(std::string& why);
    // The copy the last Begin kept; empty for a store that keeps nothing on disk.
    static const std::filesystem::path& KeptCopy();
    // Whether a new game waits to be built; Clear once it is.
    static bool Requested();
    static void Clear();
    // Where the copy of `store` is kept when reset at local time `when` (a second reset in the
    // same second gets "-2", "-3" and so on).
    static std::filesystem::path CopyPath(const std::filesystem::path& store, std::time_t when);
};

} // namespace game
