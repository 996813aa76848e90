#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

// The player character: its movement from the joystick, once play has started.
class PlayerMgr : public Singleton<PlayerMgr> {
public:
    bool canMove = false;
    engine::GameObject* root = nullptr;

    bool Init();
    // The per-frame step; nothing happens until play has started.
    void OnUpdate();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;
};

} // namespace game
