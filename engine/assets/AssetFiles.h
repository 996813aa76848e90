#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// The largest asset the game reads as text (a template, a window, a table, a sound's numbers),
// some thirty times its largest template: a file above it is refused before any of it is read.
constexpr size_t kAssetFileLimit = size_t{8} << 20;

// What a reader says of a file above the limit.
std::string TooLargeMessage();

// A file's bytes, read whole in one go; none when it can't be opened or read, or when it holds
// more than `limit` bytes (then `tooLarge` says so): the size is asked before anything is read,
// and the read stops at the limit whatever the size said.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, size_t limit = SIZE_MAX,
                                         bool* tooLarge = nullptr);

// What the file system says of a file, enough to see without reading it that the file has not
// been written since: its size, both of its times and its inode (an editor that saves by
// renaming a new file over the old one changes the inode and the change time).
struct FileStamp {
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    uint64_t inode = 0;

    // A stamp of zeros vouches for nothing: the file must be read to be compared.
    bool known() const { return modifiedNs != 0 || changedNs != 0; }
    bool operator==(const FileStamp&) const = default;
};

// The file's stamp as it stands; none when it is not there.
std::optional<FileStamp> StampOf(const std::filesystem::path& file);

// The file's stamp when it can vouch for the file's bytes later, or zeros. A file modified in
// the last couple of seconds could be written again within the same tick of the file system's
// clock and keep its size, which a stamp would not show, so its stamp is not kept.
FileStamp SettledStampOf(const std::filesystem::path& file);

} // namespace engine
