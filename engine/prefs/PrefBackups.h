#pragma once

#include "engine/platform/Platform.h"
#include "engine/prefs/PrefFile.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The rolling backups kept beside a store: "<store>.backup-1" is the newest copy, "-2" the one
// before it. A new copy is written and checked under a name of its own ("<store>.backup-new")
// before the older ones make way, so a crash at any point leaves at least the copies there were,
// and a complete new copy that a crash kept from its place takes it at the next start.
//
// The generations are ordered by how long their game had been played (the frames it saved), not
// only by when they were taken: a copy never takes the place of a generation played longer than
// it, so a game started over beside the backups of a longer one (a store put there by hand, one
// restored from an older copy) leaves them as they are until it has played longer itself.
constexpr int kBackupGenerations = 2;

std::filesystem::path BackupPath(const std::filesystem::path& store, int generation);

// Copies the open store `db` to a new backup of `store`, in its place among the generations.
// When every generation holds a game played longer, no copy is kept and `kept`, when given, says
// so; that is no failure.
bool RotateBackup(sqlite3* db, const std::filesystem::path& store, const std::string& vfs,
                  std::string& error, std::string* kept = nullptr);

// Puts the complete new copy a stopped rotation left beside `store` in its place, or removes an
// incomplete one.
void FinishRotation(const std::filesystem::path& store, const std::string& vfs);

// Copies the open store `db` to `target`, a copy of its own that no rotation touches.
bool KeepCopyAs(sqlite3* db, const std::filesystem::path& target, const std::string& vfs,
                std::string& error);

// A backup that passed every check of a store, open for reading.
struct GoodBackup {
    std::filesystem::path path;
    std::time_t taken = 0;
    PrefFileRead read;
};

// The backups of `store` that pass every check, newest first. A backup found damaged is moved
// aside with a warning, so that it never becomes a generation that pushes a good one out.
std::vector<GoodBackup> GoodBackups(const std::filesystem::path& store,
                                    const PrefFileOptions& options);

bool HasBackup(const std::filesystem::path& store);

// "2026-12-24 11:59:03", in local time.
inline std::string LocalTimeText(std::time_t t) {
    return Platform::LocalTimeText(t);
}

} // namespace engine
