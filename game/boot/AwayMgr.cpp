/*
 * Works out how long the player was away, pays gold for that time from a measured sample of the
 * business running alone, and keeps the last-seen time in the store. Measure turns two clock
 * readings into a verdict, Arm keeps it together with the sample, and Init pays it and stores the
 * time. Until Init has run, Stamp and Leave write nothing, so an absence not yet paid keeps its
 * old time. After that they move the stored time forward, and Double can pay the same credit once
 * more.
 */
#include "game/boot/AwayMgr.h"

#include "game/core/LocalSave.h"
#include "game/currency/CurrencyMgr.h"

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/platform/WallClock.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace game {

namespace {

constexpr const char* kSettingsPath = "away/Settings";

// A whole number of seconds from 0 to `most`, or a broken file.
bool ReadSeconds(const nlohmann::json& v, const char* key, int64_t most, int64_t& out) {
    // A value written as 60.0 is refused too, since it is not an integer in JSON; `out` is left
    // alone on failure.
    const auto it = v.find(key);
    if (it == v.end() || !it->is_number_integer() || it->get<int64_t>() < 0 ||
        it->get<int64_t>() > most) {
        engine::Log::Error(std::string("assets/") + kSettingsPath + ".json: \"" + key +
                           "\" needs a whole number of seconds from 0 to " + std::to_string(most));
        return false;
    }
    out = it->get<int64_t>();
    return true;
}

bool ReadSpan(const nlohmann::json& v, const char* key, double least, double most, double& out) {
    const auto it = v.find(key);
    if (it == v.end() || !it->is_number() || !(it->get<double>() >= least) ||
        !(it->get<double>() <= most)) {
        engine::Log::Error(std::string("assets/") + kSettingsPath + ".json: \"" + key +
                           "\" needs a number of seconds from " + std::to_string(least) + " to " +
                           std::to_string(most));
        return false;
    }
    out = it->get<double>();
    return true;
}

AwaySettings LoadSettings() {
    static const std::vector<std::string> keys = {
        "capSeconds",    "minimumSeconds",     "warmUpSeconds", "measureSeconds",
        "servedAtLeast", "measureMostSeconds", "stepSeconds",   "stampSeconds"};
    AwaySettings s;
    const nlohmann::json* v = engine::Resources::LoadSettings(kSettingsPath, &keys);
    if (!v || !v->is_object()) {
        engine::Log::Error(std::string("no usable settings for the time away at assets/") +
                           kSettingsPath + ".json; the game's own are used");
        return s;
    }
    // The values go into a separate object, so one bad key drops the whole file and the defaults
    // are used together, never a mix. The chain stops at the first bad key, which is the one
    // logged. Its order matters: measureSeconds is the lower limit for measureMostSeconds, so with
    // 300 the latter must lie between 300 and 7200.
    AwaySettings read;
    constexpr int64_t kWeek = 7 * 24 * 3600;
    const bool sound =
        ReadSeconds(*v, "capSeconds", kWeek, read.capSeconds) &&
        ReadSeconds(*v, "minimumSeconds", kWeek, read.minimumSeconds) &&
        ReadSpan(*v, "warmUpSeconds", 0, 3600, read.warmUpSeconds) &&
        ReadSpan(*v, "measureSeconds", 1, 3600, read.measureSeconds) &&
        ReadSeconds(*v, "servedAtLeast", 100000, read.servedAtLeast) &&
        ReadSpan(*v, "measureMostSeconds", read.measureSeconds, 7200, read.measureMostSeconds) &&
        ReadSpan(*v, "stepSeconds", 0.001, 1, read.stepSeconds) &&
        ReadSeconds(*v, "stampSeconds", 3600, read.stampSeconds);
    return sound ? read : s;
}

// The whole text must be one number: "12a", " 12", an empty text or a value too large for 64 bits
// gives nothing. A minus sign is accepted.
std::optional<int64_t> ParseSeconds(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// What was done in `seconds` done for `paid` seconds, rounded down, in whole milliseconds so that
// 300 s of frames that add up to 300.00000000000006 still pay 12 times as much for an hour.
int64_t Scaled(int64_t count, double seconds, int64_t paid) {
    // A count of 120 in 300.00000000000006 s becomes 300000 ms, and for 3600 s paid gives 120 *
    // 3600 * 1000 / 300000 = 1440. A sample that rounds to 0 ms pays nothing, which also avoids a
    // division by zero.
    const int64_t ms = std::llround(seconds * 1000.0);
    if (ms <= 0 || count <= 0 || paid <= 0)
        return 0;
    // The product is later multiplied by 1000, so the limit is divided by 1000 first; comparing
    // with most / paid tests for overflow without causing it.
    const int64_t most = std::numeric_limits<int64_t>::max() / 1000;
    if (count > most / paid)
        return std::numeric_limits<int64_t>::max() / 2; // beyond any wallet: the cap decides
    return count * paid * 1000 / ms;
}

bool AnyHired(const char* prefix, int slots) {
    for (int n = 1; n <= slots; ++n)
        if (LocalSave::GetInt(LocalSave::NumberedKey(prefix, n), 0) > 0)
            return true;
    return false;
}

const char* KindName(AwayTime::Kind kind) {
    switch (kind) {
    case AwayTime::Kind::NeverSeen:
        return "NeverSeen";
    case AwayTime::Kind::ClockBack:
        return "ClockBack";
    case AwayTime::Kind::TooShort:
        return "TooShort";
    case AwayTime::Kind::Paid:
        return "Paid";
    }
    return "NeverSeen";
}

} // namespace

// The file is read at the first call and kept for the life of the process.
const AwaySettings& AwaySettings::Get() {
    static const AwaySettings s = LoadSettings();
    return s;
}

// Depends on its arguments alone, not on the clock or the store. A forced time wins over the
// stored one, even when there is none, and goes through the same checks, so a negative one counts
// as a clock set back.
AwayTime AwayMgr::Measure(std::optional<int64_t> lastSeen, int64_t now,
                          const AwaySettings& settings, std::optional<int64_t> forced) {
    AwayTime t;
    if (forced) {
        t.away = *forced;
    } else if (!lastSeen) {
        return t; // a new game, or a store from before the time was kept
    } else {
        // Far-apart readings (a clock reset to 1970) must not overflow the difference.
        const int64_t most = std::numeric_limits<int64_t>::max() / 2;
        t.away = std::clamp(now, -most, most) - std::clamp(*lastSeen, -most, most);
    }
    if (t.away < 0) {
        // The clock was set back: nobody can tell how long the player was away, so nothing is
        // paid, and the time is stored afresh from here.
        t.kind = AwayTime::Kind::ClockBack;
        return t;
    }
    // With a minimum of 60 and a cap of 3600, 59 s is too short, 60 s is paid in full, and 5000 s
    // is paid as 3600 with capped set, while `away` keeps the 5000. Exactly 3600 s does not count
    // as capped.
    if (t.away < settings.minimumSeconds) {
        t.kind = AwayTime::Kind::TooShort;
        return t;
    }
    t.kind = AwayTime::Kind::Paid;
    t.capped = t.away > settings.capSeconds;
    t.paid = std::min(t.away, settings.capSeconds);
    return t;
}

// A missing entry gives nothing without a word; one of another type or with unreadable text gives
// nothing and a warning. Measure treats both alike.
std::optional<int64_t> AwayMgr::LastSeen() {
    const engine::PrefValue* v = LocalSave::Store().Find(LASTSEEN);
    if (!v)
        return std::nullopt;
    const auto* text = std::get_if<std::string>(v);
    const auto seconds = text ? ParseSeconds(*text) : std::nullopt;
    if (!seconds)
        engine::Log::Warning(std::string("the store's \"") + LASTSEEN +
                             "\" is not a time; the time away is not paid for this once");
    return seconds;
}

// Each of the three groups needs at least one slot with a level above 0; a full group does not
// make up for an empty one.
bool AwayMgr::Staffed() {
    return AnyHired("FARMEREMPLOYLV", 6) && AnyHired("PORTEREMPLOYLV", 5) &&
           AnyHired("SELLEREMPLOYLV", 2);
}

// The wallet counts in int, so a larger result, including the one Scaled returns on overflow, is
// cut to the largest int.
int AwayMgr::GoldFor(const BusinessAlone& alone, int64_t seconds) {
    const int64_t gold = Scaled(alone.gold, alone.seconds, seconds);
    return static_cast<int>(std::min<int64_t>(gold, std::numeric_limits<int>::max()));
}

// Pays nothing itself. Init later stores this same `now`, not a fresh reading, so the stored time
// matches the one the absence was measured to.
void AwayMgr::Arm(const AwayTime& time, const std::optional<BusinessAlone>& alone, int64_t now) {
    time_ = time;
    alone_ = alone;
    armedAt_ = now;
    armed_ = true;
}

void AwayMgr::Init() {
    const int64_t now = armed_ ? armedAt_ : engine::WallClock::Now();
    if (armed_ && time_.kind == AwayTime::Kind::Paid) {
        AwayCredit c;
        c.away = time_.away;
        c.paid = time_.paid;
        c.capped = time_.capped;
        if (alone_) {
            c.gold = GoldFor(*alone_, c.paid);
            c.cocoa = Scaled(alone_->cocoa, alone_->seconds, c.paid);
            c.chocolate = Scaled(alone_->chocolate, alone_->seconds, c.paid);
            c.customers = Scaled(alone_->customers, alone_->seconds, c.paid);
        }
        CurrencyMgr& wallet = CurrencyMgr::Instance();
        // The balance is taken before earning so that the credit can show the real gain: if 500 is
        // due and only 200 fits, c.gold becomes 200, and Double later offers 200.
        const int before = wallet.Gold();
        if (c.gold > 0)
            wallet.Earn(c.gold, wallet.ledger.Earning(ACCOUNT));
        // What the wallet took (a balance at the top of the range keeps what fits).
        c.gold = wallet.Gold() - before;
        credit_ = c;
        engine::Log::Info("away " + std::to_string(c.away) + " s, paid for " +
                          std::to_string(c.paid) + " s: " + std::to_string(c.gold) + " gold");
    }
    // Disarming keeps a second Init from paying the same absence again, and started_ lets Stamp
    // and Leave write from here on.
    armed_ = false;
    started_ = true;
    // In the same frame as the gold: the absence is paid for once.
    Store(now);
}

void AwayMgr::Stamp() {
    if (!started_)
        return; // start-up never reached play: what it was to pay is still owed
    const int64_t now = engine::WallClock::Now();
    // A changed counter means something else was written to the store since the last look, so the
    // time is written along with it instead of waiting for the interval.
    const uint64_t changes = LocalSave::Store().changes();
    const bool saving = changes != seenChanges_;
    seenChanges_ = changes;
    if (stored_ && *stored_ == now)
        return;
    // With stampSeconds at 10 and 100 stored, 109 waits and 110 is written, unless other changes
    // bring it forward. A reading below 100 is written at once, so the stored time follows a clock
    // set back during play.
    const int64_t every = AwaySettings::Get().stampSeconds;
    if (saving || !stored_ || now - *stored_ >= every || now < *stored_)
        Store(now);
}

// Writes without waiting for the interval, so the absence is counted from the moment of leaving.
void AwayMgr::Leave() {
    if (started_)
        Store(engine::WallClock::Now());
}

// Pays the gold the wallet really took the first time, once per credit. The mark depends on the
// balance rising: a full wallet leaves it unset, so the call can be repeated, while even a partial
// gain uses it up.
bool AwayMgr::Double() {
    if (!credit_ || credit_->doubled || credit_->gold <= 0)
        return false;
    CurrencyMgr& wallet = CurrencyMgr::Instance();
    const int before = wallet.Gold();
    wallet.Earn(credit_->gold, wallet.ledger.Earning(ACCOUNT));
    credit_->doubled = wallet.Gold() > before;
    return credit_->doubled;
}

void AwayMgr::Store(int64_t now) {
    LocalSave::SetString(LASTSEEN, std::to_string(now));
    stored_ = now;
    // Read after the write above, so the store's own time entry is not taken for another change;
    // otherwise each stamp would cause the next one.
    seenChanges_ = LocalSave::Store().changes();
}

void AwayMgr::Dump(nlohmann::json& out) const {
    // Nothing here depends on the time of day: a replayed session dumps the same.
    out["time"] = KindName(time_.kind);
    // An explicit null tells "nothing was credited" apart from a credit of 0 gold.
    if (!credit_) {
        out["credit"] = nullptr;
        return;
    }
    out["credit"] = {{"away", credit_->away},           {"paid", credit_->paid},
                     {"capped", credit_->capped},       {"gold", credit_->gold},
                     {"cocoa", credit_->cocoa},         {"chocolate", credit_->chocolate},
                     {"customers", credit_->customers}, {"doubled", credit_->doubled}};
}

} // namespace game
