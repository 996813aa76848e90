// Template and window text, as the game reads it: strict JSON, typed node fields, declared
// component keys, required children, includes resolved against a copy of the game's own assets,
// and each component's values loaded once into a fresh component. Whatever the text, the reader
// answers with a template or an error naming the position; it never crashes. A template it takes
// also goes through its binary cache and comes back the same.
#include "fuzz/FuzzSupport.h"

#include "game/boot/GameBoot.h"

#include "engine/assets/Template.h"
#include "engine/assets/TemplateCache.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzing::QuietLog();
        game::RegisterGameComponents();
        fuzzing::UseAPrivateAssetRoot("template", true);
        return true;
    }();
    (void)ready;
    const std::string path = "Prefab/Fuzz/input";
    const std::string text = fuzzing::Text(data, size);
    std::string error;
    auto parsed = engine::Templates::Parse(path, text, error);
    if (!parsed) {
        if (error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    parsed->sources.insert(parsed->sources.begin(), {path, engine::HashBytes(text)});
    const std::string bytes = engine::TemplateCache::Encode(*parsed);
    const auto back = engine::TemplateCache::Decode(bytes, path);
    if (!back || engine::TemplateCache::Encode(*back) != bytes)
        std::abort();
    return 0;
}
