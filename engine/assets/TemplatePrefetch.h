#pragma once

#include "engine/assets/Template.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// Reads template caches on a thread of its own, ahead of a start-up that will ask for them in
// about the same order: while the main thread copies one template into the world, the next is
// already being decoded. Decoding is a third of a start-up's work and copying it into the world
// another half; on two cores the two overlap.
//
// Templates::Load asks here first. A template the thread has read comes back at once; one it
// is reading now is waited for; one it has not reached yet is left to the caller, and the thread
// then skips it. What the thread read and nobody asked for is dropped at Stop. Only sound,
// current caches are read ahead: a template whose cache is missing or out of date comes back
// as none and is read from its JSON by the caller as always. Where the platform has no threads
// nothing is read ahead: Start does nothing and every template is read when it is asked for.
class TemplatePrefetch {
public:
    // Starts reading `paths` (resource paths, as Templates::Load takes them) in order. Every
    // component type must be registered and the resource root set by then, and neither may
    // change until Stop (Templates::ClearCache stops it). A running read-ahead is stopped first.
    static void Start(std::vector<std::string> paths);
    // Ends the thread after the template it is reading; drops what nobody took.
    static void Stop();
    // The template read ahead for `path`, taken out of the read-ahead; none when there is none
    // to take (see above).
    static std::unique_ptr<Template> Take(const std::string& path);
};

} // namespace engine
