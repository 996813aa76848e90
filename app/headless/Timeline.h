#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace app {

class Autopilot;

// What the economy looks like at one moment: the wallet, the ledger's lifetime totals, what has
// been bought and hired, customers served this run, and the cocoa and chocolate in the system
// (crates, the intake, belts, pickups, hands and shelves).
struct EconomySnapshot {
    int gold = 0;
    int64_t earned = 0;
    int64_t spent = 0;
    int trees = 0;
    int lines = 0;
    int shelves = 0;
    int counters = 0;
    int workers = 0;
    int served = 0;
    int cocoa = 0;
    int chocolate = 0;

    // Reads the running game; zeros for what is not built.
    static EconomySnapshot Take();
};

// A run's economy as CSV: one row per simulated second of play and one per milestone (and, in
// a run that starts back from time away, one "away" row with what it paid), so a
// designer can plot gold over time and find the stretches where nothing happens. Every row is
// flushed as it is written, so a run that is killed still leaves a readable file (at worst its
// last line cut short).
class Timeline {
public:
    static constexpr const char* Header = "time,row,gold,earned,spent,trees,lines,shelves,"
                                          "counters,workers,served,cocoa,chocolate,event";

    Timeline() = default;
    ~Timeline();
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    // Creates (or empties) the file and writes the header; false with the reason when it
    // can't be written.
    bool Open(const std::string& path, std::string& error);
    bool open() const { return file_ != nullptr; }

    // After each frame of play: a row for every whole second reached, then one for each
    // milestone the autopilot (when there is one) has noted since the last call.
    void AfterFrame(double playTime, const Autopilot* pilot);

    void WriteRow(double time, const char* kind, const EconomySnapshot& s, const char* event);
    // False once a write has failed (a full disk): the run says so at its end.
    bool good() const { return good_; }

private:
    std::FILE* file_ = nullptr;
    bool good_ = true;
    int64_t nextSecond_ = 0;
    size_t milestonesSeen_ = 0;
    bool awaySeen_ = false;
};

} // namespace app
