#pragma once

#include "game/core/Singleton.h"
#include "game/currency/GoldLedger.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

// The player's gold. Every change is stored at once and announced with GoldChange; the wallet
// accepts any value, spenders check the balance before they subtract. Earning and spending go
// through Earn and Spend, which also write the ledger, so the balance can always be accounted
// for.
class CurrencyMgr : public Singleton<CurrencyMgr> {
public:
    static constexpr const char* GOLD = "Gold";
    static constexpr int DefaultGold = 50;

    int m_gold = 0;
    GoldLedger ledger;

    void Init();
    void Clear() {}
    int Gold() const { return m_gold; }
    void SetGold(int value);
    // Income from a counter, spending on a pad or a hire: the balance and the ledger change
    // together. Spend never takes more than the wallet holds.
    void Earn(int amount, GoldLedger::Account& from);
    void Spend(int amount, GoldLedger::Account& on);
    void Dump(nlohmann::json& out) const;
};

} // namespace game
