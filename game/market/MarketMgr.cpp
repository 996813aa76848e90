#include "game/market/MarketMgr.h"

#include "game/core/LocalSave.h"
#include "game/core/WorldRoot.h"

#include <nlohmann/json.hpp>

namespace game {

namespace {
// The most shelves each kind has.
constexpr std::array<int, MarketMgr::KindCount> kShelves{6, 4, 3, 2, 1};
} // namespace

bool MarketMgr::Init() {
    EnsureRoot(root, "MarketF");
    for (int k = 1; k <= KindCount; ++k)
        m_chocolateNum[static_cast<size_t>(k - 1)] =
            LocalSave::GetLevel(LocalSave::NumberedKey("CHOCOLATENUM", k), -1,
                                kShelves[static_cast<size_t>(k - 1)], -1);
    return true;
}

void MarketMgr::ChangeChocolateNum(int bh, int value) {
    if (bh < 0 || bh >= KindCount)
        return;
    const auto i = static_cast<size_t>(bh);
    if (value > kShelves[i] || value == m_chocolateNum[i])
        return;
    m_chocolateNum[i] = value;
    LocalSave::SetInt(LocalSave::NumberedKey("CHOCOLATENUM", bh + 1), value);
}

engine::GameObject* MarketMgr::GetDisplayZero(int) const {
    return nullptr;
}

void MarketMgr::Dump(nlohmann::json& out) const {
    out["root"] = root ? root->Path() : "";
    out["chocolateNum"] = m_chocolateNum;
}

} // namespace game
