#include "game/core/LocalSave.h"

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

namespace game {

namespace {
engine::PrefStore* g_store = nullptr;
std::unique_ptr<engine::PrefStore> g_runOnly; // stands in while no store is set
bool g_noticeTaken = false;
// The damaged values warned about in this run, by key: a value read again (the summary reads
// what start-up already read) is not warned about twice; a key damaged anew is.
std::map<std::string, int, std::less<>> g_warned;

// Every key the game stores, all of them ints (flags as 1 and 0); the numbered ones carry
// their object's number in decimal after the name.
constexpr std::string_view kIntKeys[] = {
    "Gold",
    "GARDENLV",
    "LOCKMONEY",
    "EMPLOYOBJ",
    "ENDNOW",
    "FACTORYLOCKMONEY",
    "FACTORYLV",
    "COCOANUM",
    "ROASTEREMPLOYMONEY",
    "ROASTERMPLOYLV",
    "DISEREMPLOYMONEY",
    "DISERMPLOYLV",
    "COUNTERLV",
    "COUNTERMONEY",
    "LOCKPORTERNUM",
    "LOCKSELLERNUM",
    "PLAYERCARRYCOCOA",
    // The player's settings: sliders 0..100, vibration 1 or 0.
    "settings.sound",
    "settings.music",
    "settings.vibration",
};
constexpr std::string_view kNumberedIntKeys[] = {
    "ISLOCK",
    "PROCESSEMPLOYMONEY",
    "PROCSEEERMPLOYLV",
    "MOLDEREMPLOYMONEY",
    "MOLDERMPLOYLV",
    "CHOCOLATENUM",
    "CHOCOLATEMONEY",
    "COUNTEREMPLOYMONEY",
    "COUNTERMPLOYLV",
    "FARMEREMPLOYLV",
    "FARMEREMPLOYMONEY",
    "PORTEREMPLOYLV",
    "PORTEREMPLOYMONEY",
    "SELLEREMPLOYLV",
    "SELLEREMPLOYMONEY",
    "DISPLAYCHOCOLATE",
    "PLAYERCARRYCHOCOLATE",
    "PORTERCARRY",
    "CRATECOCOA",
    "FARMERCARRY",
};
// Keys that carry two numbers, joined by "_".
constexpr std::string_view kDoubleNumberedIntKeys[] = {
    "SHELFCHOCOLATE",
};
// The goods in hand and on show, each 0 (nothing) by default, kept by their holders:
//   "DISPLAYCHOCOLATE" + line     chocolate in the line's pickup rack (0..20)  DisplayControl
//   "SHELFCHOCOLATE" + kind + "_" + shelf (0-based)
//                                 chocolate on the shelf, landed or on its way  DisplayGoodsRoot
//   "PLAYERCARRYCOCOA"            cocoa in the crate on, or flying onto, the
//                                 player's back (0..10)                         PlayerControl
//   "PLAYERCARRYCHOCOLATE" + slot kind (1..5) of the chocolate the player
//                                 carries in that slot (0..4), 0 for none       PlayerControl
//   "PORTERCARRY" + kind          chocolate on that kind's porter (0..its level) PorterControl
//   "CRATECOCOA" + tree (0-based) cocoa in the tree's crate, landed or flying   cocoaControl
//   "FARMERCARRY" + farmer        1 while the farmer carries a crate (always a
//                                 full one, 10 cocoa), else 0                   FarmerControl

bool IsNumber(std::string_view digits) {
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0'))
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The gold ledger's opening balance and its accounts' totals.
bool IsLedgerKey(std::string_view key) {
    for (std::string_view prefix : {LocalSave::kLedgerEarned, LocalSave::kLedgerSpent})
        if (key.size() > prefix.size() && key.substr(0, prefix.size()) == prefix)
            return true;
    return key == LocalSave::kLedgerOpening;
}

} // namespace

static_assert(sizeof(int) == sizeof(std::int32_t), "stored integers are 32-bit");

void LocalSave::SetStore(engine::PrefStore* store) {
    g_store = store;
    g_runOnly.reset();
    g_noticeTaken = false;
    g_warned.clear();
}

engine::PrefStore& LocalSave::Store() {
    if (g_store)
        return *g_store;
    // The warning is tied to creating the store, so it comes once until SetStore drops that store.
    if (!g_runOnly) {
        engine::Log::Warning("no preference store is open: progress is kept for this run only");
        g_runOnly = engine::PrefStore::InMemory();
    }
    return *g_runOnly;
}

int LocalSave::GetInt(std::string_view key, int defaultValue) {
    return Store().GetInt(key, defaultValue);
}

void LocalSave::SetInt(std::string_view key, int value) {
    Store().SetInt(key, value);
}

float LocalSave::GetFloat(std::string_view key, float defaultValue) {
    return Store().GetFloat(key, defaultValue);
}

void LocalSave::SetFloat(std::string_view key, float value) {
    Store().SetFloat(key, value);
}

std::string LocalSave::GetString(std::string_view key, const std::string& defaultValue) {
    return Store().GetString(key, defaultValue);
}

void LocalSave::SetString(std::string_view key, const std::string& value) {
    Store().SetString(key, value);
}

bool LocalSave::GetBool(std::string_view key, bool defaultValue) {
    return Store().GetInt(key, defaultValue ? 1 : 0) == 1;
}

void LocalSave::SetBool(std::string_view key, bool value) {
    Store().SetInt(key, value ? 1 : 0);
}

namespace {

// True the first time this damaged value of the key is met in the run.
bool FirstWarning(std::string_view key, int stored) {
    const auto it = g_warned.find(key);
    if (it != g_warned.end() && it->second == stored)
        return false;
    g_warned.insert_or_assign(std::string(key), stored);
    return true;
}

void WarnOutOfRange(std::string_view key, int stored, int lo, int hi, int used) {
    if (!FirstWarning(key, stored))
        return;
    engine::Log::Warning("stored \"" + std::string(key) + "\" " + std::to_string(stored) +
                         " is outside " + std::to_string(lo) + ".." + std::to_string(hi) +
                         ", using " + std::to_string(used));
}

} // namespace

int LocalSave::GetLevel(std::string_view key, int minLevel, int maxLevel, int defaultValue) {
    const int stored = GetInt(key, defaultValue);
    // std::clamp needs its upper bound not to be below the lower, so a `maxLevel` under `minLevel`
    // is raised to it. In 1..5 a stored 9 gives 5; the default is clamped, and warned about, in
    // the same way.
    const int used = std::clamp(stored, minLevel, std::max(minLevel, maxLevel));
    if (used != stored)
        WarnOutOfRange(key, stored, minLevel, maxLevel, used);
    return used;
}

// Does not clamp to the nearest end, since a stored -5 would then become 0 and the purchase would
// count as paid. With a price of 100, a stored 40 stays 40 and 0 stays 0, while -5 and 150 both
// give 100.
int LocalSave::GetOwed(std::string_view key, int price) {
    price = std::max(price, 0);
    const int stored = GetInt(key, price);
    if (stored >= 0 && stored <= price)
        return stored;
    WarnOutOfRange(key, stored, 0, price, price);
    return price;
}

int LocalSave::GetCount(std::string_view key, int maxValue, int defaultValue) {
    return GetLevel(key, 0, maxValue, defaultValue);
}

void LocalSave::SetCount(std::string_view key, int value) {
    if (value == 0 && !HasKey(key))
        return;
    SetInt(key, value);
}

std::optional<engine::PrefKind> LocalSave::ExpectedKind(std::string_view key) {
    // The time of day of the last saved frame, in seconds since 1970: a text, since the count
    // outgrows a 32-bit int in 2038.
    if (key == LastSeenKey)
        return engine::PrefKind::Text;
    for (std::string_view k : kIntKeys)
        if (key == k)
            return engine::PrefKind::Int;
    for (std::string_view prefix : kNumberedIntKeys)
        if (key.substr(0, prefix.size()) == prefix && IsNumber(key.substr(prefix.size())))
            return engine::PrefKind::Int;
    for (std::string_view prefix : kDoubleNumberedIntKeys) {
        if (key.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view numbers = key.substr(prefix.size());
        const size_t joint = numbers.find('_');
        if (joint != std::string_view::npos && IsNumber(numbers.substr(0, joint)) &&
            IsNumber(numbers.substr(joint + 1)))
            return engine::PrefKind::Int;
    }
    // The gold ledger's totals, one int an account.
    if (IsLedgerKey(key))
        return engine::PrefKind::Int;
    return std::nullopt;
}

std::string_view LocalSave::KeyFamily(std::string_view key) {
    // The ledger accounts for every coin of the wallet: restored apart from it, it could never
    // balance again.
    if (key == "Gold" || IsLedgerKey(key))
        return "wallet";
    return {};
}

std::string LocalSave::TakeRestoreNotice() {
    if (g_noticeTaken || !g_store || !g_store->restoration())
        return {};
    g_noticeTaken = true;
    const engine::PrefStore::Restoration& r = *g_store->restoration();
    const std::string when = engine::Platform::LocalTimeText(r.backupTime, "%Y-%m-%d %H:%M");
    if (r.wholeFile)
        return r.backup.empty() ? "Your save was damaged.\nNo backup was found:\na new game begins."
                                : "Your save was damaged.\nProgress restored from\n" + when + ".";
    if (r.restoredKeys.empty())
        return "Part of your save was damaged\nand has been reset.";
    return "Part of your save was damaged.\nIt was restored from\n" + when + ".";
}

int LocalSave::GetBalance(std::string_view key, int defaultValue) {
    const int stored = GetInt(key, defaultValue);
    if (stored < 0 && FirstWarning(key, stored))
        engine::Log::Warning(
            "stored \"" + std::string(key) + "\" " + std::to_string(stored) +
            " is below 0, where play never leaves it; it is kept, since raising it "
            "would create gold");
    return stored;
}

bool LocalSave::HasKey(std::string_view key) {
    return Store().HasKey(key);
}

void LocalSave::DeleteAll() {
    Store().DeleteAll();
}

// Numbers are written without padding, as IsNumber expects. A negative `n` would make a key that
// ExpectedKind does not know.
std::string LocalSave::NumberedKey(std::string_view prefix, int n) {
    std::string key(prefix);
    key += std::to_string(n);
    return key;
}

std::string LocalSave::NumberedKey(std::string_view prefix, int n, int m) {
    std::string key = NumberedKey(prefix, n);
    key += '_';
    key += std::to_string(m);
    return key;
}

} // namespace game
