#pragma once

#include <nlohmann/json_fwd.hpp>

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
    bool screenGiven = false; // the window picks its own size otherwise
    bool dtGiven = false;     // the window then steps by the fixed dt instead of the real time
    std::string screenshot;   // windowed: the PNG to write after the frames
    bool adsDemo = false;
    bool autopilot = false;      // the built-in player plays through the joystick
    std::string timeline;        // headless: the economy's CSV, a row a second and a milestone
    std::string record;          // windowed: the input script the player's pointer and keys make
    std::string audioOut;        // the run's mixed sound as a WAV file
    std::optional<int64_t> away; // start as if the player had been away this many seconds
};

// How many frames a run steps: --frames, or --seconds at the frame time, or `fallback` when
// neither is given. Never fewer than one: the first frame is start-up, which builds the world,
// so a run of no time (--frames 0, --seconds 0 or less than a frame) still starts the game and
// ends where play begins.
int64_t FramesOfRun(const RunOptions& options, int64_t fallback);

// Writes the state dump to the file, or to `out` for "-". False, with a message on `err`, when
// the file can't be written.
bool WriteDump(const nlohmann::json& dump, const std::string& path, std::ostream& out,
               std::ostream& err);

// Runs the game with a fixed frame time for the asked number of frames, then writes the dump.
// Returns the exit code: 0 done, 1 failed (store, assets, start-up).
int RunHeadless(const RunOptions& options, const std::string& programPath, std::ostream& out,
                std::ostream& err);

} // namespace app
