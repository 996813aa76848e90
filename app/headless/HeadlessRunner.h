#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace app {

struct RunOptions {
    bool headless = false;
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    double dt = 1.0 / 60.0;
    uint64_t seed = 0;
    std::string save; // empty: the per-user default
    std::string log;
    std::string dump; // "-" for standard output
    std::string input;
    int screenWidth = 1080;
    int screenHeight = 1920;
};

// Runs the game with a fixed frame time for the asked number of frames, then writes the dump.
// Returns the exit code: 0 done, 1 failed (store, assets, start-up).
int RunHeadless(const RunOptions& options, const std::string& programPath, std::ostream& out,
                std::ostream& err);

} // namespace app
