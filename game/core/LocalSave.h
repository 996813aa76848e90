#pragma once

#include "engine/prefs/PrefStore.h"

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// A value that names itself as a save key, such as an enumeration value whose type provides
// `std::string_view KeyName(Value)` next to it (found by argument-dependent lookup).
template <class K>
concept NamedKey = requires(const K& key) {
    { KeyName(key) } -> std::convertible_to<std::string_view>;
};

// Where all progress lives: the one door between the game and the preference store. A write is
// seen by every later read at once; getting it to disk is the store's business.
class LocalSave {
public:
    // When the game was last played (the time away is paid from it).
    static constexpr const char* LastSeenKey = "away.lastSeen";

    // The store every call goes to; the game sets it once at start-up (tests set their own).
    static void SetStore(engine::PrefStore* store);
    // The current store. Without one, writes land in a store of this class that keeps them for
    // the run only (a warning says so once), so play goes on and reads stay consistent.
    static engine::PrefStore& Store();

    static int GetInt(std::string_view key, int defaultValue);
    static void SetInt(std::string_view key, int value);
    template <NamedKey K> static int GetInt(const K& key, int defaultValue) {
        return GetInt(std::string_view(KeyName(key)), defaultValue);
    }
    template <NamedKey K> static void SetInt(const K& key, int value) {
        SetInt(std::string_view(KeyName(key)), value);
    }

    static float GetFloat(std::string_view key, float defaultValue);
    static void SetFloat(std::string_view key, float value);

    static std::string GetString(std::string_view key, const std::string& defaultValue);
    static void SetString(std::string_view key, const std::string& value);

    // Kept as the integer 1 or 0; only a stored 1 reads as true.
    static bool GetBool(std::string_view key, bool defaultValue);
    static void SetBool(std::string_view key, bool value);

    // Stored amounts the game spends or earns by. A damaged store must never create gold, so a
    // value outside its range is read as the nearest sound one, with one warning naming the
    // key, once in a run however often it is read; the stored value itself is left as it is.
    // A level: below `minLevel` reads as `minLevel`, above `maxLevel` as `maxLevel`.
    static int GetLevel(std::string_view key, int minLevel, int maxLevel, int defaultValue);
    // What is still owed on a purchase of `price`: missing, below 0 or above the price reads as
    // the full price, never less.
    static int GetOwed(std::string_view key, int price);
    // A count that can only be 0..`maxValue` (stored cocoa, slots): nearest end.
    static int GetCount(std::string_view key, int maxValue, int defaultValue);
    // The goods a holder keeps (a pickup's rack, a shelf, a carried stack, a crate), written
    // whenever they change; a holder that never held anything leaves no key, so a store gains
    // only the holders that were used.
    static void SetCount(std::string_view key, int value);
    // A balance (the wallet): no play leaves one below 0, so a negative one is damage and
    // warned about, but it is read as it stands, since raising it would hand out gold the
    // store never held. Pads take nothing from a wallet in debt.
    static int GetBalance(std::string_view key, int defaultValue);

    // The gold ledger's keys (GoldLedger): its opening balance, and one lifetime total an
    // account, the account's name after the prefix.
    static constexpr const char* kLedgerOpening = "ledger.opening";
    static constexpr const char* kLedgerEarned = "ledger.earned.";
    static constexpr const char* kLedgerSpent = "ledger.spent.";

    // The kind the game keeps under a key of its index and the ledger's (every one an int), or
    // none for a key it does not know. The store treats a row of another kind as damage of that
    // key (and of the keys that must agree with it, KeyFamily).
    static std::optional<engine::PrefKind> ExpectedKind(std::string_view key);
    // The keys that must agree with each other: "Gold" and the ledger's keys are the "wallet";
    // every other key stands alone (empty).
    static std::string_view KeyFamily(std::string_view key);
    // What the player is told once, after a damaged store was repaired at start-up: what was
    // restored and from when. Empty when there is nothing to tell, or it has been told.
    static std::string TakeRestoreNotice();

    static bool HasKey(std::string_view key);
    static void DeleteAll();

    // A key that carries an object's number: "ISLOCK" and 3 make "ISLOCK3".
    static std::string NumberedKey(std::string_view prefix, int n);
    // A key that carries two numbers, a row's and a place's in it: "SHELFCHOCOLATE", 2 and 0
    // make "SHELFCHOCOLATE2_0".
    static std::string NumberedKey(std::string_view prefix, int n, int m);
};

} // namespace game
