#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

// The garden: its tree grid, the stored garden level and the tree offered for sale.
class GardenMgr : public Singleton<GardenMgr> {
public:
    engine::GameObject* root = nullptr;

    // Builds this part of the world under "GardenF"; false when something it needs is missing.
    bool Init();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;
};

} // namespace game
