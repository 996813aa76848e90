#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

// The conveyor that carries chocolate pieces from the intake to the lines.
class ConveyorMgr : public Singleton<ConveyorMgr> {
public:
    engine::GameObject* root = nullptr;

    // Builds this part of the world under "ConveyorF"; false when something it needs is missing.
    bool Init();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;
};

} // namespace game
