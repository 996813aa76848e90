#pragma once

#include "engine/assets/Template.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// A template's parsed and checked form, kept in a binary file beside its JSON
// (Prefab/Player/Char.json -> Prefab/Player/Char.cache) so a start-up copies the world without
// parsing or checking JSON again. The file records the hash of every JSON file the template was
// read from (itself and what it includes), the program that wrote it and its component types: a
// change to any of them, or any damage to the file, means the JSON is read again and the cache
// rewritten. It also records each JSON file's stamp once the file has settled, so a start-up
// reads only the files whose stamp changed and compares their hash. A folder that can't be
// written just goes without.
class TemplateCache {
public:
    // The template at the resource path from its cache; none when there is no sound, current one.
    // A sound seal only says the file is whole, not that this program wrote it: the caller
    // checks what it holds (Templates::Check) before making a copy, on the thread that makes
    // components, since the check loads values into components as every copy will.
    static std::unique_ptr<Template> Read(const std::string& path);
    // Keeps a template that was read whole from its JSON; failures are silent.
    static void Write(const Template& t);

    // The file's bytes for a template, and back; Decode answers none for any bytes that are not
    // a whole, undamaged cache of this program (it never trusts a count or a length it reads).
    static std::string Encode(const Template& t);
    static std::unique_ptr<Template> Decode(std::string_view bytes, const std::string& path);
};

// A 64-bit hash of bytes (FNV-1a): a JSON file's fingerprint in its template's cache.
uint64_t HashBytes(std::string_view bytes);

} // namespace engine
