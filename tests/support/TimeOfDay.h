#pragma once

#include "game/core/LocalSave.h"

#include "engine/platform/WallClock.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>

namespace testing_support {

// Every saved frame carries the time of day it was saved at, so two plays of the same session
// agree on everything in the store but that value (a dump's "prefs", a replay's "store"): it is
// compared as being there, not by what it says.
inline nlohmann::json WithoutTimeOfDay(nlohmann::json j) {
    for (const char* where : {"prefs", "store"}) {
        if (!j.is_object() || !j.contains(where) || !j[where].is_object() ||
            !j[where].contains(game::LocalSave::LastSeenKey))
            continue;
        nlohmann::json& v = j[where][game::LocalSave::LastSeenKey];
        (v.is_object() && v.contains("value") ? v["value"] : v) = "(the time of day)";
    }
    return j;
}

// The time of day stands where the test puts it while this lives, so a test sends the player
// away for hours without waiting, or sets the clock back.
class FixedWallClock {
public:
    explicit FixedWallClock(int64_t at) : now_(std::make_shared<int64_t>(at)) {
        engine::WallClock::Set([now = now_] { return *now; });
    }
    ~FixedWallClock() { engine::WallClock::Set(nullptr); }
    FixedWallClock(const FixedWallClock&) = delete;
    FixedWallClock& operator=(const FixedWallClock&) = delete;

    void Set(int64_t at) { *now_ = at; }
    void Advance(int64_t seconds) { *now_ += seconds; }
    int64_t now() const { return *now_; }

private:
    std::shared_ptr<int64_t> now_;
};

} // namespace testing_support
