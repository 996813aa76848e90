#pragma once

namespace engine {

// Whether the game may run work on threads of its own. On the desktop it does: the store's
// writer, the template read-ahead and the navigation's tile builders each take one. A page in a
// browser has none to give without shared memory, so there the store commits each frame's
// writes at the frame's end on the frame's own thread, the templates are read when asked for,
// and the tiles are built one after another.
class Threads {
public:
    // Whether this build can start threads, unless told otherwise.
    static bool Available();
    // Turns them off (or back on, where the build has them): for an entry point that knows
    // better, and for tests of the inline way on the desktop. The
    // store's writer and the read-ahead look when they start: set it before the session.
    static void SetAvailable(bool available);
};

} // namespace engine
