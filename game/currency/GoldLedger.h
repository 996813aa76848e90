#pragma once

#include "game/core/LocalSave.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace game {

// Where every coin came from and went to: lifetime totals of gold earned (per counter) and spent
// (per kind of pad, per kind of hire), kept in the store next to the wallet, so that the opening
// balance plus everything earned minus everything spent is the wallet over the whole life of a
// store. The wallet writes an entry in the same call that changes the balance, so both reach the
// disk in the same frame or neither does.
class GoldLedger {
public:
    // Store keys: lower case with dots, a shape none of the game's own keys has.
    static constexpr const char* OPENING = LocalSave::kLedgerOpening;
    static constexpr const char* EARNED = LocalSave::kLedgerEarned;
    static constexpr const char* SPENT = LocalSave::kLedgerSpent;

    enum class Side { Earned, Spent };

    struct Account {
        Side side = Side::Spent;
        std::string name; // "counter0", "cocoaControl", "hire.seller"
        std::string key;
        int64_t lifetime = 0; // over the life of the store
        int64_t run = 0;      // since this run started
    };

    // Reads the opening balance and every stored total; a store that has never kept a ledger
    // opens it with the wallet as it stands now (50 for a new game).
    void Open(int goldNow);
    bool opened() const { return opened_; }
    int opening() const { return opening_; }

    // The account of one source or purchase, made (and its stored total read) the first time it
    // is asked for; resolve it once and keep the reference.
    Account& Earning(const std::string& source);
    Account& Spending(const std::string& purchase);
    // Adds `amount` to the account and writes its new total.
    void Record(Account& account, int amount);

    int64_t Total(Side side, bool thisRun = false) const;
    // Opening + earned - spent: what the wallet must hold if nothing bypassed the ledger.
    int64_t Expected() const;
    void Dump(nlohmann::json& out, int gold) const;

private:
    Account& Find(Side side, const std::string& name);

    std::map<std::string, Account> accounts_; // by key; references stay valid
    std::string lookupKey_;
    int opening_ = 0;
    bool opened_ = false;
};

} // namespace game
