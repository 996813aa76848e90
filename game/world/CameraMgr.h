#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

namespace game {

// The camera rig: glides after the player at a fixed offset, or for a while towards a point of
// interest at half the distance.
class CameraMgr : public Singleton<CameraMgr> {
public:
    engine::GameObject* CameraF = nullptr;
    engine::GameObject* Camera = nullptr;
    glm::vec3 Dir{0.0f};
    bool isOther = false;
    engine::GameObject* nowOther = nullptr;
    float smoothing = 5.0f;
    glm::vec3 targetCamPos{0.0f};
    float nowTime = 0.0f;
    float timeLong = 0.0f;

    // False when the rig's template is missing.
    bool Init();
    bool InitCamera();
    void MoveToOther(engine::GameObject* ObjectGo, float _timeLong);
    void MoveToPlayer();
    // The follow step, after every frame's updates.
    void OnLateUpdate();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;
};

} // namespace game
