#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

#include <array>

namespace game {

// The market: shelves per chocolate kind, checkout counters and their stored state.
class MarketMgr : public Singleton<MarketMgr> {
public:
    static constexpr int KindCount = 5;

    engine::GameObject* root = nullptr;
    // Entry k-1: shelves of kind k bought; -1 while the kind is closed. Kept under
    // "CHOCOLATENUM" + k.
    std::array<int, KindCount> m_chocolateNum{-1, -1, -1, -1, -1};

    // Builds this part of the world under "MarketF"; false when something it needs is missing.
    bool Init();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;

    const std::array<int, KindCount>& chocolateNum() const { return m_chocolateNum; }
    // Sets the shelf count of kind `bh` + 1 (`bh` 0-based) and stores it at once; the shelves
    // refresh once the market has them.
    void ChangeChocolateNum(int bh, int value);
    // The shelf that shows the player where kind `bh` (1..5) is sold; none while the market
    // has no shelves.
    engine::GameObject* GetDisplayZero(int bh) const;
};

} // namespace game
