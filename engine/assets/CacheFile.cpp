/*
 * Wraps derived data for storage and checks it when it is read back. SealCache and UnsealCache
 * share one layout, the magic, then an 8-byte sum, then the body, and CacheChecksum runs over the
 * body alone, so a change to the layout must be made in both. ReplaceFile stores the finished
 * bytes, and the two stamps are hashes a caller can compare to tell whether the program or a
 * library has changed.
 */
#include "engine/assets/CacheFile.h"

#include "engine/assets/TemplateCache.h"
#include "engine/platform/BuildId.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>

namespace engine {

uint64_t ProgramStamp() {
    static const uint64_t stamp = [] {
        std::string id = ProgramBuildId();
        if (!id.empty())
            return HashBytes("build " + id);
        struct stat st {};
        id = "unknown program";
        if (stat("/proc/self/exe", &st) == 0)
            id = std::to_string(st.st_size) + "/" + std::to_string(st.st_mtim.tv_sec) + "." +
                 std::to_string(st.st_mtim.tv_nsec) + "/" + std::to_string(st.st_ino);
        return HashBytes(id);
    }();
    return stamp;
}

uint64_t LibraryStamp(std::string_view part) {
    const std::string ids = LibraryBuildIds(part);
    return ids.empty() ? 0 : HashBytes(ids);
}

uint64_t CacheChecksum(std::string_view bytes) {
    constexpr uint64_t kMul1 = 0x9E3779B97F4A7C15ull, kMul2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t h = 0x27D4EB2F165667C5ull;
    auto mix = [&h](uint64_t word) {
        h ^= word * kMul1;
        h = ((h << 31) | (h >> 33)) * kMul2;
    };
    size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        mix(word);
    }
    // For 11 bytes the loop mixes one word and this one holds the last 3, padded with zeros; the
    // length mixed next tells them from 12 bytes whose last is a real zero.
    uint64_t tail = 0;
    if (at < bytes.size())
        std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    mix(tail);
    mix(bytes.size());
    h ^= h >> 33; // the final avalanche of MurmurHash3
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

std::string SealCache(std::string_view magic, std::string_view body) {
    const uint64_t sum = CacheChecksum(body);
    std::string file;
    file.reserve(magic.size() + sizeof sum + body.size());
    file.append(magic);
    file.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    file.append(body);
    return file;
}

std::optional<std::string_view> UnsealCache(std::string_view bytes, std::string_view magic) {
    const size_t head = magic.size() + sizeof(uint64_t);
    if (bytes.size() < head || bytes.substr(0, magic.size()) != magic)
        return std::nullopt;
    uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + magic.size(), sizeof sum);
    const std::string_view body = bytes.substr(head);
    if (CacheChecksum(body) != sum)
        return std::nullopt;
    // A view into the caller's bytes, not a copy, so those bytes must outlive it.
    return body;
}

bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes) {
    static std::atomic<unsigned> serial{0};
    std::filesystem::path part = file;
    // The process id keeps two programs apart and the serial two calls in one program; staying in
    // the target's folder lets the rename replace the old file in one step.
    part += ".part-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    std::error_code ec;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(part, ec);
            return false;
        }
    }
    std::filesystem::rename(part, file, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return false;
    }
    return true;
}

} // namespace engine
