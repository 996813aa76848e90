#include "game/currency/CurrencyMgr.h"

#include "game/core/LocalSave.h"
#include "game/core/Send.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace game {

void CurrencyMgr::Init() {
    m_gold = LocalSave::GetInt(GOLD, DefaultGold);
    ledger.Open(m_gold);
}

void CurrencyMgr::SetGold(int value) {
    const int old = m_gold;
    m_gold = value;
    LocalSave::SetInt(GOLD, value);
    // A jump across most of the range has a change that does not fit in 32 bits; the nearest
    // one that does keeps its sign, so a listener never sees a loss announced as a gain.
    const int64_t exact = static_cast<int64_t>(value) - static_cast<int64_t>(old);
    const int change = static_cast<int>(std::clamp<int64_t>(exact, std::numeric_limits<int>::min(),
                                                            std::numeric_limits<int>::max()));
    Send::SendMsg(SendType::GoldChange, change, value);
}

void CurrencyMgr::Earn(int amount, GoldLedger::Account& from) {
    if (amount <= 0)
        return;
    // A balance at the top of the range keeps what fits; the ledger records only that.
    const int64_t room = static_cast<int64_t>(std::numeric_limits<int>::max()) - m_gold;
    const int added = static_cast<int>(std::min<int64_t>(amount, room));
    if (added <= 0)
        return;
    ledger.Record(from, added);
    SetGold(m_gold + added);
}

void CurrencyMgr::Spend(int amount, GoldLedger::Account& on) {
    const int taken = std::min(amount, m_gold);
    if (taken <= 0)
        return;
    ledger.Record(on, taken);
    SetGold(m_gold - taken);
}

void CurrencyMgr::Dump(nlohmann::json& out) const {
    out["Gold"] = m_gold;
    ledger.Dump(out["ledger"], m_gold);
}

} // namespace game
