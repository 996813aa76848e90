#include "engine/assets/AssetFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace engine {

namespace {

// Coarser than any clock a Linux file system keeps times with (FAT's is two seconds).
constexpr int64_t kSettleNs = 2'000'000'000;

int64_t Nanoseconds(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

std::string TooLargeMessage() {
    return "larger than " + std::to_string(kAssetFileLimit >> 20) +
           " MB, far beyond any asset of the game; not read";
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, size_t limit,
                                         bool* tooLarge) {
    if (tooLarge)
        *tooLarge = false;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::string bytes;
    bool ok = fstat(fd, &st) == 0;
    bool over = ok && st.st_size > 0 && static_cast<uint64_t>(st.st_size) > limit;
    ok = ok && !over;
    if (ok && S_ISREG(st.st_mode))
        bytes.reserve(static_cast<size_t>(st.st_size));
    // Read to the end rather than trusting the size: the file may grow or shrink meanwhile.
    char chunk[16384];
    while (ok) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0)
            break;
        over = got > 0 && static_cast<size_t>(got) > limit - bytes.size();
        ok = got > 0 && !over;
        if (ok)
            bytes.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    if (tooLarge)
        *tooLarge = over;
    if (!ok)
        return std::nullopt;
    return bytes;
}

std::optional<FileStamp> StampOf(const std::filesystem::path& file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FileStamp s;
    s.size = static_cast<uint64_t>(st.st_size);
    s.modifiedNs = Nanoseconds(st.st_mtim);
    s.changedNs = Nanoseconds(st.st_ctim);
    s.inode = static_cast<uint64_t>(st.st_ino);
    return s;
}

FileStamp SettledStampOf(const std::filesystem::path& file) {
    const auto stamp = StampOf(file);
    timespec now{};
    if (!stamp || clock_gettime(CLOCK_REALTIME, &now) != 0)
        return {};
    // Any later write moves the modification time past this one once it is older than a tick;
    // the change time (which a copy that keeps the modification time still moves) only needs
    // to differ, so it may be recent.
    if (Nanoseconds(now) - stamp->modifiedNs < kSettleNs) // recent, or in the future
        return {};
    return *stamp;
}

} // namespace engine
