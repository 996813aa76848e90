#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

// The factory: its production lines, their unlock pads and the stored factory level.
class FactoryMgr : public Singleton<FactoryMgr> {
public:
    engine::GameObject* root = nullptr;
    engine::GameObject* factory = nullptr;

    // Builds this part of the world under "FactoryF"; false when something it needs is missing.
    bool Init();
    // Shows the factory building once the first tree is bought; only the first call builds it.
    void SetView();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;
};

} // namespace game
