#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

// The camera rig: follows the player and cuts away to points of interest.
class CameraMgr : public Singleton<CameraMgr> {
public:
    engine::GameObject* root = nullptr;

    // Builds the rig under "CameraF"; false when something it needs is missing.
    bool Init();
    // The follow step, run after every frame's updates.
    void OnLateUpdate() {}
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;
};

} // namespace game
