// A template's binary cache of any body behind a sound seal, as a forger who knows the layout
// writes one: the reader trusts no count, length or tag in it, and what it takes passes the same
// check its JSON would have (or is refused, and the JSON serves). A tree that passes loads every
// component's values as a copy in play does, without a throw.
#include "fuzz/FuzzSupport.h"

#include "game/boot/GameBoot.h"

#include "engine/assets/CacheFile.h"
#include "engine/assets/Template.h"
#include "engine/assets/TemplateCache.h"

#include <cstdlib>
#include <cstring>

namespace {

const std::string kPath = "Prefab/Fuzz/input";

// The seal's magic and the head of the body that only this build writes (its stamps and the
// template's path), taken from a cache of an empty template: the input is the rest of the body,
// so a corpus serves every build.
struct Head {
    std::string magic, body;
};
const Head& TheHead() {
    static const Head head = [] {
        engine::Template t;
        t.path = kPath;
        const std::string file = engine::TemplateCache::Encode(t);
        Head h;
        h.magic = file.substr(0, 8);
        h.body = file.substr(16, 8 + 8 + 4 + kPath.size());
        return h;
    }();
    return head;
}

void LoadEvery(const engine::TemplateNode& n) {
    for (const auto& c : n.components)
        if (const auto* make = engine::ComponentRegistry::FactoryOf(c.type))
            (*make)()->LoadShared(c.values);
        else
            std::abort(); // the reader takes no type that is not registered
    for (const auto& child : n.children)
        LoadEvery(child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzing::QuietLog();
        game::RegisterGameComponents();
        return true;
    }();
    (void)ready;
    const Head& head = TheHead();
    const std::string file =
        engine::SealCache(head.magic, head.body + fuzzing::Text(data, size));
    const auto t = engine::TemplateCache::Decode(file, kPath);
    if (!t || !engine::Templates::Check(t->root))
        return 0;
    LoadEvery(t->root);
    // What it took is a tree the cache keeps as it is.
    const auto again = engine::TemplateCache::Decode(engine::TemplateCache::Encode(*t), kPath);
    if (!again || engine::TemplateCache::Encode(*again) != engine::TemplateCache::Encode(*t))
        std::abort();
    return 0;
}
