#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

// The market: shelves per chocolate kind, checkout counters and their stored state.
class MarketMgr : public Singleton<MarketMgr> {
public:
    engine::GameObject* root = nullptr;

    // Builds this part of the world under "MarketF"; false when something it needs is missing.
    bool Init();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;
};

} // namespace game
