// Template and window text, as the game reads it: strict JSON, typed node fields, declared
// component keys, required children, includes resolved against the game's own assets, and each
// component's values loaded once into a fresh component. Whatever the text, the reader answers
// with a template or an error naming the position; it never crashes.
#include "fuzz/FuzzSupport.h"

#include "game/boot/GameBoot.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzing::QuietLog();
        game::RegisterGameComponents();
        engine::Resources::SetRoot(BEANTOBAR_ASSET_DIR);
        return true;
    }();
    (void)ready;
    std::string error;
    auto parsed = engine::Templates::Parse("Prefab/Fuzz/input", fuzzing::Text(data, size), error);
    if (!parsed && error.empty())
        std::abort(); // a refusal always says why
    return 0;
}
