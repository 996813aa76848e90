/*
 * Books gold in and out under named accounts, each backed by one integer in LocalSave. Open comes
 * first: it settles the opening balance and loads the accounts already stored. Earning and
 * Spending hand out references into accounts_, and Record raises such an account and saves it.
 * Expected and Dump work the balance out again from the same accounts, to set against the wallet.
 */
#include "game/currency/GoldLedger.h"

#include "game/core/LocalSave.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace game {

namespace {

std::string_view Prefix(GoldLedger::Side side) {
    return side == GoldLedger::Side::Earned ? GoldLedger::EARNED : GoldLedger::SPENT;
}

} // namespace

void GoldLedger::Open(int goldNow) {
    if (LocalSave::HasKey(OPENING)) {
        opening_ = LocalSave::GetInt(OPENING, goldNow);
    } else {
        // A new game, or a store from before the ledger: it starts counting from here.
        opening_ = goldNow;
        // Stored at once, so the next start takes the branch above and keeps this figure, however
        // far the wallet has moved since.
        LocalSave::SetInt(OPENING, goldNow);
    }
    opened_ = true;
    // Totals of sources and purchases this run may never touch still count in the balance.
    for (const std::string& key : LocalSave::Store().Keys()) {
        for (Side side : {Side::Earned, Side::Spent}) {
            const std::string_view prefix = Prefix(side);
            // A key that is only the prefix names no account and is passed over.
            // "ledger.earned.counter0" has a 14-character prefix, which leaves "counter0".
            if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0)
                Find(side, key.substr(prefix.size()));
        }
    }
}

GoldLedger::Account& GoldLedger::Earning(const std::string& source) {
    return Find(Side::Earned, source);
}

GoldLedger::Account& GoldLedger::Spending(const std::string& purchase) {
    return Find(Side::Spent, purchase);
}

GoldLedger::Account& GoldLedger::Find(Side side, const std::string& name) {
    // Built in a kept buffer: finding an account that exists (each pad as it starts) allocates
    // nothing.
    std::string& key = lookupKey_;
    // The side is part of the key, so one name used for both earning and spending gives two
    // separate accounts.
    key.assign(Prefix(side));
    key += name;
    auto it = accounts_.find(key);
    if (it != accounts_.end())
        return it->second;
    Account a;
    a.side = side;
    a.name = name;
    a.key = key;
    // A name the store has never seen starts at 0; nothing is written until its first Record.
    a.lifetime = LocalSave::GetInt(key, 0);
    return accounts_.emplace(key, std::move(a)).first->second;
}

void GoldLedger::Record(Account& account, int amount) {
    if (amount == 0)
        return;
    account.lifetime += amount;
    // Only the lifetime total is stored; the run total starts at 0 with each new account object.
    account.run += amount;
    LocalSave::SetInt(account.key, static_cast<int>(account.lifetime));
}

int64_t GoldLedger::Total(Side side, bool thisRun) const {
    int64_t sum = 0;
    for (const auto& [key, a] : accounts_)
        if (a.side == side)
            sum += thisRun ? a.run : a.lifetime;
    return sum;
}

int64_t GoldLedger::Expected() const {
    // An opening of 50 with 30 earned and 20 spent gives 60. The sum is made in 64 bits.
    return opening_ + Total(Side::Earned) - Total(Side::Spent);
}

void GoldLedger::Dump(nlohmann::json& out, int gold) const {
    nlohmann::json earned = nlohmann::json::object();
    nlohmann::json spent = nlohmann::json::object();
    nlohmann::json runEarned = nlohmann::json::object();
    nlohmann::json runSpent = nlohmann::json::object();
    for (const auto& [key, a] : accounts_) {
        (a.side == Side::Earned ? earned : spent)[a.name] = a.lifetime;
        // Accounts untouched in this run appear in the lifetime lists only, even when their total
        // there is 0.
        if (a.run != 0)
            (a.side == Side::Earned ? runEarned : runSpent)[a.name] = a.run;
    }
    out["opening"] = opening_;
    out["earned"] = std::move(earned);
    out["spent"] = std::move(spent);
    out["earnedTotal"] = Total(Side::Earned);
    out["spentTotal"] = Total(Side::Spent);
    out["expected"] = Expected();
    out["balanced"] = Expected() == gold;
    out["run"] = {{"earned", std::move(runEarned)},
                  {"spent", std::move(runSpent)},
                  {"earnedTotal", Total(Side::Earned, true)},
                  {"spentTotal", Total(Side::Spent, true)}};
}

} // namespace game
