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
// before it. A new copy is written and checked under a name of its own before the older ones
// make way, so a crash at any point leaves at least the copies there were.
constexpr int kBackupGenerations = 2;

std::filesystem::path BackupPath(const std::filesystem::path& store, int generation);

// Copies the open store `db` to a new newest backup of `store`.
bool RotateBackup(sqlite3* db, const std::filesystem::path& store, const std::string& vfs,
                  std::string& error);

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
