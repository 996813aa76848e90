#include "game/currency/CurrencyMgr.h"

#include "game/core/LocalSave.h"
#include "game/core/Send.h"

#include <nlohmann/json.hpp>

namespace game {

void CurrencyMgr::Init() {
    m_gold = LocalSave::GetInt(GOLD, DefaultGold);
}

void CurrencyMgr::SetGold(int value) {
    const int old = m_gold;
    m_gold = value;
    LocalSave::SetInt(GOLD, value);
    // The change is computed in 64 bits and wraps like the 32-bit balance it describes.
    const int change = static_cast<int>(static_cast<int64_t>(value) - static_cast<int64_t>(old));
    Send::SendMsg(SendType::GoldChange, change, value);
}

void CurrencyMgr::Dump(nlohmann::json& out) const {
    out["Gold"] = m_gold;
}

} // namespace game
