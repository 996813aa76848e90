/*
 * Holds one process-wide device pointer, not owned, null until Use sets it.
 */
#include "engine/platform/Haptics.h"

namespace engine {

namespace {
Haptics* g_haptics = nullptr;
} // namespace

void Haptics::Use(Haptics* haptics) {
    g_haptics = haptics;
}

Haptics* Haptics::Current() {
    return g_haptics;
}

} // namespace engine
