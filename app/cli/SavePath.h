#pragma once

#include <filesystem>

namespace app {

// Where the player's progress is kept unless --save says otherwise: the per-user data folder,
// ($XDG_DATA_HOME or ~/.local/share)/beantobar/prefs.sqlite3.
std::filesystem::path DefaultSavePath();

} // namespace app
