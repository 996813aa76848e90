/*
 * Begin works in a fixed order: copy the store on disk, hold the settings in memory, empty the
 * store, put them back, commit, then raise a flag. The flag and the last copy's path are shared by
 * the static methods and last until changed, so the flag stays up until Clear.
 */
#include "game/core/StartOver.h"

#include "game/core/LocalSave.h"

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"

#include <ctime>
#include <utility>
#include <vector>

namespace game {

namespace {
// The keys a new game keeps: the player's own settings, not progress.
constexpr std::string_view kSettingsPrefix = "settings.";

bool requested = false;
std::filesystem::path keptCopy;
} // namespace

std::filesystem::path StartOver::CopyPath(const std::filesystem::path& store, std::time_t when) {
    const std::string stem =
        store.string() + ".before-reset-" + engine::Platform::LocalTimeText(when, "%Y%m%d-%H%M%S");
    std::filesystem::path path = stem;
    std::error_code ec;
    // With the bare stem and "-2" both taken, the result ends in "-3". Passing `ec` stops a failed
    // check from throwing; it counts as a free name and ends the loop.
    for (int n = 2; std::filesystem::exists(path, ec); ++n)
        path = stem + "-" + std::to_string(n);
    return path;
}

bool StartOver::Begin(std::string& why) {
    engine::PrefStore& store = LocalSave::Store();
    // Emptied first, so a failed or in-memory reset never reports an earlier copy.
    keptCopy.clear();
    if (!store.inMemory()) {
        const std::filesystem::path copy = CopyPath(store.path(), std::time(nullptr));
        if (!store.KeepCopy(copy, why)) {
            engine::Log::Warning("progress not reset: the old game could not be kept: " + why);
            return false;
        }
        keptCopy = copy;
    }
    // Copied out by value, because DeleteAll removes the settings too.
    std::vector<std::pair<std::string, engine::PrefValue>> settings;
    for (const std::string& key : store.Keys())
        if (key.starts_with(kSettingsPrefix))
            settings.emplace_back(key, *store.Find(key));
    store.DeleteAll();
    for (auto& [key, value] : settings)
        store.Set(key, std::move(value));
    store.Commit();
    engine::Log::Info(keptCopy.empty()
                          ? std::string("progress reset")
                          : "progress reset; the old game is kept in " + keptCopy.string());
    requested = true;
    return true;
}

const std::filesystem::path& StartOver::KeptCopy() {
    return keptCopy;
}

bool StartOver::Requested() {
    return requested;
}

void StartOver::Clear() {
    requested = false;
}

} // namespace game
