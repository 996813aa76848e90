#pragma once

#include "game/core/Singleton.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

// The player's gold. Every change is stored at once and announced with GoldChange; the wallet
// accepts any value, spenders check the balance before they subtract.
class CurrencyMgr : public Singleton<CurrencyMgr> {
public:
    static constexpr const char* GOLD = "Gold";
    static constexpr int DefaultGold = 50;

    int m_gold = 0;

    void Init();
    void Clear() {}
    int Gold() const { return m_gold; }
    void SetGold(int value);
    void Dump(nlohmann::json& out) const;
};

} // namespace game
