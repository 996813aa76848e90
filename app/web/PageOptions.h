#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// What the page's address asks for, as the command line's options do on the desktop:
// "?autopilot" (the built-in player plays), "?seed=N", "?store=NAME" (a store of its own, so a
// tool or a test never touches a player's) and "?ads-demo" (adverts show as a placeholder). For
// tools and tests also "?dt=SECONDS" (every frame steps that fixed time, as --dt does, so a
// moment of play is the same frame as on the desktop), "?frames=N" (play holds still, drawn,
// after N frames, as a --screenshot's --frames does) and "?from=/PATH" (a store that does not
// exist yet starts as a copy of the saved game served at that path of the page's own site).
struct PageOptions {
    bool autopilot = false;
    bool adsDemo = false;
    uint64_t seed = 0;
    std::string store = "prefs"; // the store's file is <store>.sqlite3 in the page's storage
    double dt = 0.0;             // 0: real frame times
    int64_t frames = -1;         // below 0: play goes on
    std::string from;            // none: a missing store starts a new game
};

// Reads the query as location.search gives it ("?seed=7&store=test", the "?" may be left out).
// A flag takes no value, or 1/true/yes to turn it on and 0/false/no to leave it off; a seed is a
// whole number; a store name is 1 to 64 letters, digits, '-' or '_'. Values may be
// percent-encoded. Parameters the game does not know are left for others (a link may carry its
// own). False, with a line for the player in `error`, when a value is not one of those.
bool ParsePageQuery(std::string_view search, PageOptions& options, std::string& error);

} // namespace app
