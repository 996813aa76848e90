#include "game/currency/CurrencyMgr.h"

#include "game/core/LocalSave.h"
#include "game/core/Send.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace game {

void CurrencyMgr::Init() {
    m_gold = LocalSave::GetBalance(GOLD, DefaultGold);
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

void CurrencyMgr::Dump(nlohmann::json& out) const {
    out["Gold"] = m_gold;
}

} // namespace game
