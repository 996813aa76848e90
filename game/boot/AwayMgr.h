#pragma once

#include "game/core/LocalSave.h"
#include "game/core/Singleton.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace game {

// How time away from the game is paid for, from assets/away/Settings.json.
struct AwaySettings {
    int64_t capSeconds = 7200;        // no more than this is ever paid for
    int64_t minimumSeconds = 60;      // a shorter absence pays nothing
    double warmUpSeconds = 60;        // the staffed business runs this long before it is measured,
    double measureSeconds = 300;      // then this long is measured,
    int64_t servedAtLeast = 40;       // and on until this many customers were served,
    double measureMostSeconds = 1200; // but no longer than this,
    double stepSeconds = 0.05;        // in frames of this length
    int64_t stampSeconds = 30;        // the time of play is stored at least this often

    // The packaged settings; a missing or broken file is one error line, and these defaults.
    static const AwaySettings& Get();
};

// What the staffed business did by itself over a stretch of play: the gold its counters took and
// what each kind of worker did for it.
struct BusinessAlone {
    double seconds = 0;
    int64_t gold = 0;
    int64_t cocoa = 0;     // tipped into the intake by farmers
    int64_t chocolate = 0; // put on shelves by porters
    int64_t customers = 0; // served by sellers
};

// How long the player was away, as the store's last time of play and the clock tell it.
struct AwayTime {
    enum class Kind { NeverSeen, ClockBack, TooShort, Paid };
    Kind kind = Kind::NeverSeen;
    int64_t away = 0; // now - last seen; below 0 when the clock went back
    int64_t paid = 0; // the seconds paid for: `away` up to the cap, 0 unless Paid
    bool capped = false;
};

// What coming back paid: the time paid for, the gold, and what the workers did meanwhile.
struct AwayCredit {
    int64_t away = 0;
    int64_t paid = 0;
    bool capped = false;
    int gold = 0;
    int64_t cocoa = 0;
    int64_t chocolate = 0;
    int64_t customers = 0;
    bool doubled = false;
};

// The business keeps earning while the game is closed. Every saved frame carries the time of
// day ("away.lastSeen"); when play starts again, the time since then is paid for at what the
// staffed business was measured to earn alone, once: the gold, in its own ledger account, and
// the new time of play are written in the same frame, so a game killed at any moment neither
// loses nor pays twice for the same absence.
class AwayMgr : public Singleton<AwayMgr> {
public:
    static constexpr const char* LASTSEEN = LocalSave::LastSeenKey;
    static constexpr const char* ACCOUNT = "away";

    // The time away from `lastSeen` to `now`; `forced` stands in for it (the --away option).
    static AwayTime Measure(std::optional<int64_t> lastSeen, int64_t now,
                            const AwaySettings& settings, std::optional<int64_t> forced = {});
    // The store's last time of play; none when it has none or it can't be read.
    static std::optional<int64_t> LastSeen();
    // Whether the business can earn alone: a farmer, a porter and a seller are hired.
    static bool Staffed();
    // The gold a stretch of `seconds` is worth at what `alone` earned, rounded down.
    static int GoldFor(const BusinessAlone& alone, int64_t seconds);

    // Before the world is built: the absence to pay for at start-up and what the business did
    // alone (none when it was not measured: it then earns nothing). Nothing is paid without it.
    void Arm(const AwayTime& time, const std::optional<BusinessAlone>& alone, int64_t now);

    // At start-up, once the wallet is open: pays what was armed and stores the time of play, in
    // the frame that builds the world.
    void Init();
    // At the end of every frame: a frame that saves anything carries the time of play, and it
    // is stored at least every stampSeconds.
    void Stamp();
    // The player is leaving: the time of play is stored as of now.
    void Leave();
    // The rewarded advert was watched: the same gold again, once.
    bool Double();

    const std::optional<AwayCredit>& credit() const { return credit_; }
    const AwayTime& time() const { return time_; }
    void Dump(nlohmann::json& out) const;

private:
    void Store(int64_t now);

    AwayTime time_;
    std::optional<BusinessAlone> alone_;
    std::optional<AwayCredit> credit_;
    int64_t armedAt_ = 0;
    bool armed_ = false;
    bool started_ = false;
    uint64_t seenChanges_ = 0;      // the store's change count when the time was last looked at
    std::optional<int64_t> stored_; // what the store holds under LASTSEEN
};

} // namespace game
