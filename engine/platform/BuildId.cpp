/*
 * Finds GNU build ids by walking the notes of the objects mapped into this process; under
 * Emscripten both lookups return empty strings. The two lookups share one note parser and differ
 * in how far dl_iterate_phdr goes: one stops at the first object, the other visits all of them.
 */
#include "engine/platform/BuildId.h"

#if !defined(__EMSCRIPTEN__)
#include <link.h>

#include <cstring>
#endif

namespace engine {

#if defined(__EMSCRIPTEN__)

std::string ProgramBuildId() {
    return {};
}

std::string LibraryBuildIds(std::string_view) {
    return {};
}

#else

namespace {

// The GNU build id among an object's notes; empty when it carries none.
std::string BuildIdOf(const dl_phdr_info* info) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE)
            continue;
        // p_vaddr is relative to the object's load base, so dlpi_addr must be added.
        const char* at = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
        const char* end = at + ph.p_memsz;
        while (static_cast<size_t>(end - at) >= sizeof(ElfW(Nhdr))) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const char* name = at + sizeof note;
            // The name is padded to four bytes: a length of 5 advances (5 + 3) & ~3 = 8.
            const char* desc = name + ((note.n_namesz + 3u) & ~3u);
            // A note running past its segment ends this segment's walk; later PT_NOTE segments are
            // still tried.
            if (desc > end || note.n_descsz > static_cast<size_t>(end - desc))
                break;
            // The length of 4 counts the terminating NUL, which memcmp checks too.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(name, "GNU", 4) == 0)
                return std::string(desc, note.n_descsz);
            at = desc + ((note.n_descsz + 3u) & ~3u);
        }
    }
    return {};
}

} // namespace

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

std::string LibraryBuildIds(std::string_view part) {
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
            // Zero keeps the iteration going, so later matches are appended too.
            return 0;
        },
        &search);
    return search.ids;
}

#endif

} // namespace engine
