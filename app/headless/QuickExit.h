#pragma once

#include <memory>

namespace app {

class GameSession;

// A headless run that ended well leaves its world to the operating system: freeing six thousand
// objects and their components one by one is a few milliseconds of every start-up's cost that
// nobody needs, since the process ends right after. The store is closed first (its last frames
// committed durably, its closing backup taken, the file closed) and the navigation tiles built
// are written, so nothing that outlives the process depends on the teardown that is skipped.
//
// Only the program's main asks for it, so a test or a tool that runs a session in its own
// process always gets the full teardown. A build with the leak checker always tears down too:
// the teardown stays checked there, and the checker has nothing it would need to be told.
class QuickExit {
public:
    // main(): the process ends when the command returns.
    static void Allow();
    static bool allowed();

    // Finishes the session (GameSession::Finish) and keeps it standing until the process ends.
    static void Leave(std::unique_ptr<GameSession> session);

    // main()'s return: with a session left standing, the process ends here (output flushed, no
    // destructors run); otherwise `code` comes back for main to return.
    static int Finish(int code);
};

} // namespace app
