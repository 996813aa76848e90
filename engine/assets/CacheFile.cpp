/*
 * Identifies the running program and its libraries by hashing build ids found in the loaded
 * objects' headers, and wraps cache bytes so that damage can be noticed on reading. A writer
 * passes its body through SealCache and hands the result to ReplaceFile; a reader gives the file's
 * bytes to UnsealCache and gets back a view of the body. The layout is magic, eight-byte sum,
 * body, and the sum covers the body alone. Sealing and unsealing must therefore agree on the
 * offsets and on CacheChecksum, and a change to either makes existing files unreadable.
 */
#include "engine/assets/CacheFile.h"

#include "engine/assets/TemplateCache.h"

#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>

namespace engine {

namespace {

// The GNU build id among an object's notes; empty when it carries none.
std::string BuildIdOf(const dl_phdr_info* info) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE)
            continue;
        const char* at = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
        const char* end = at + ph.p_memsz;
        while (static_cast<size_t>(end - at) >= sizeof(ElfW(Nhdr))) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const char* name = at + sizeof note;
            // Name and descriptor are each padded to four bytes, so a five-byte name takes eight
            // and a four-byte one stays four.
            const char* desc = name + ((note.n_namesz + 3u) & ~3u);
            // A note that runs past its segment ends the walk of that segment only; the next
            // PT_NOTE header is still tried. Testing desc first keeps the subtraction from going
            // negative.
            if (desc > end || note.n_descsz > static_cast<size_t>(end - desc))
                break;
            // The name size counts the terminating null, so "GNU" is four bytes and the comparison
            // includes the null.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(name, "GNU", 4) == 0)
                return std::string(desc, note.n_descsz);
            at = desc + ((note.n_descsz + 3u) & ~3u);
        }
    }
    return {};
}

// The build id of the running program, from its own headers in memory, so it is the same under
// a tool that runs it (valgrind's /proc/self/exe is valgrind).
std::string ProgramBuildId() {
    std::string id;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) -> int {
            *static_cast<std::string*>(out) = BuildIdOf(info);
            return 1; // the first object is the program; the libraries after it do not matter
        },
        &id);
    return id;
}

} // namespace

uint64_t ProgramStamp() {
    // Worked out on the first call and kept, so the loaded objects are walked once and later calls
    // return the same value.
    static const uint64_t stamp = [] {
        std::string id = ProgramBuildId();
        if (!id.empty())
            return HashBytes("build " + id);
        struct stat st {};
        id = "unknown program";
        // Without a build id the file's size, time and inode stand in; the separators keep size 12
        // with time 3 apart from size 1 with time 23.
        if (stat("/proc/self/exe", &st) == 0)
            id = std::to_string(st.st_size) + "/" + std::to_string(st.st_mtim.tv_sec) + "." +
                 std::to_string(st.st_mtim.tv_nsec) + "/" + std::to_string(st.st_ino);
        return HashBytes(id);
    }();
    return stamp;
}

uint64_t LibraryStamp(std::string_view part) {
    struct Search {
        std::string_view part;
        std::string ids;
    } search{part, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) -> int {
            auto& s = *static_cast<Search*>(out);
            if (info->dlpi_name &&
                std::string_view(info->dlpi_name).find(s.part) != std::string_view::npos)
                s.ids += BuildIdOf(info) + '\x01';
            // Zero keeps the walk going so that every matching library adds its id, whereas
            // ProgramBuildId stops at the first object.
            return 0;
        },
        &search);
    return search.ids.empty() ? 0 : HashBytes(search.ids);
}

uint64_t CacheChecksum(std::string_view bytes) {
    constexpr uint64_t kMul1 = 0x9E3779B97F4A7C15ull, kMul2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t h = 0x27D4EB2F165667C5ull;
    // Both multipliers are odd, so multiplying modulo 2^64 loses no bits; an even one would let
    // different words give the same state.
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
    // A 20-byte body gives two whole words and a four-byte tail padded with zeros. The length
    // mixed in afterwards tells that padding from real zero bytes at the end.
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
    // The sum is stored in the machine's own byte order, as UnsealCache copies it back.
    file.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    file.append(body);
    return file;
}

std::optional<std::string_view> UnsealCache(std::string_view bytes, std::string_view magic) {
    const size_t head = magic.size() + sizeof(uint64_t);
    // The size is tested first, so the copy of the sum below stays inside the bytes. A body of no
    // bytes is still valid if its sum matches.
    if (bytes.size() < head || bytes.substr(0, magic.size()) != magic)
        return std::nullopt;
    uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + magic.size(), sizeof sum);
    const std::string_view body = bytes.substr(head);
    if (CacheChecksum(body) != sum)
        return std::nullopt;
    // The body is a view into the caller's bytes, which must outlive it.
    return body;
}

bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes) {
    static std::atomic<unsigned> serial{0};
    std::filesystem::path part = file;
    // The process id separates processes and the serial separates calls within one, so two writers
    // do not share a part file. The part stays in the target's folder because a rename can't cross
    // file systems.
    part += ".part-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    std::error_code ec;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing here brings out a failed write, such as a full disk, while the old file is
        // still in place.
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
