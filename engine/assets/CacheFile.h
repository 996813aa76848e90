#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// What every derived file the engine keeps beside its assets (parsed templates, navigation
// tiles) shares: which program wrote it, a check of its bytes and a write that never leaves
// half a file.

// The running program: a new build may read or build things differently, so it never trusts
// a cache an older one wrote. From the build id the linker wrote into the program (the same
// under a tool that runs it, such as valgrind), else the program file's size, time and inode.
uint64_t ProgramStamp();

// The build ids of the loaded libraries whose file name contains `part` ("libRecast"), hashed
// in load order; 0 when none is loaded or none carries an id.
uint64_t LibraryStamp(std::string_view part);

// A check of a cache's body, eight bytes a step (a body is up to a few hundred kilobytes, read
// at every start-up). Each step is a bijection of the state for a given word, so a change
// confined to one word always shows; the length is mixed in last.
uint64_t CacheChecksum(std::string_view bytes);

// A cache file's bytes: its eight-byte magic, the check of its body, the body; damage anywhere
// in the body shows in the check.
std::string SealCache(std::string_view magic, std::string_view body);
// The body of a sealed cache with this magic; none when the bytes are not one or are damaged.
std::optional<std::string_view> UnsealCache(std::string_view bytes, std::string_view magic);

// Writes the file aside and renames it over the old one, so a reader never sees half a file
// even while another process writes the same cache. False (and nothing left behind) when the
// folder can't be written.
bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace engine
