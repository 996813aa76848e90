/*
 * Moves the camera part of the way to a target each frame, which gives a smooth glide. InitCamera
 * fixes the offset Dir once; OnLateUpdate then derives the target from the player or, for a while
 * after MoveToOther, from another object.
 */
#include "game/world/CameraMgr.h"

#include "game/core/ObjectPool.h"
#include "game/core/WorldRoot.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/Engine.h"

#include <nlohmann/json.hpp>

namespace game {

bool CameraMgr::Init() {
    EnsureRoot(CameraF, "CameraF");
    return InitCamera();
}

bool CameraMgr::InitCamera() {
    Camera = ObjectPool::Instance().Get("Player", "camPos", CameraF, false);
    if (!Camera)
        return false;
    Camera->transform().SetPosition({0, 11, -30});
    engine::GameObject* player = PlayerMgr::Instance().Player;
    const glm::vec3 playerPos = player ? player->transform().position() : glm::vec3(0, 0, -21);
    // Points from camera to player: (0, 0, -21) minus (0, 11, -30) is (0, -11, 9), so subtracting
    // it puts the camera 11 up and 9 back.
    Dir = playerPos - Camera->transform().position();
    return true;
}

// The object is kept as a bare pointer and read each frame of the visit, so it must live that
// long.
void CameraMgr::MoveToOther(engine::GameObject* ObjectGo, float _timeLong) {
    nowOther = ObjectGo;
    timeLong = _timeLong;
    isOther = true;
}

void CameraMgr::MoveToPlayer() {
    isOther = false;
    nowTime = 0.0f;
}

void CameraMgr::OnLateUpdate() {
    if (!Camera)
        return;
    const float dt = engine::Time::deltaTime();
    if (isOther && nowOther) {
        targetCamPos = nowOther->transform().position() - 0.5f * Dir;
        if (nowTime < timeLong) {
            nowTime += dt;
        } else {
            isOther = false;
            nowTime = 0.0f;
        }
    } else if (engine::GameObject* player = PlayerMgr::Instance().Player) {
        targetCamPos = player->transform().position() - Dir;
    } else {
        return;
    }
    // At 60 frames a second this covers 5/60, about 0.083, of the gap; the clamp keeps frames
    // longer than 0.2 s from overshooting.
    const float f = glm::clamp(smoothing * dt, 0.0f, 1.0f);
    const glm::vec3 pos = Camera->transform().position();
    Camera->transform().SetPosition(pos + (targetCamPos - pos) * f);
}

void CameraMgr::Dump(nlohmann::json& out) const {
    out["isOther"] = isOther;
    out["Dir"] = {Dir.x, Dir.y, Dir.z};
    out["targetCamPos"] = {targetCamPos.x, targetCamPos.y, targetCamPos.z};
    out["nowTime"] = nowTime;
    if (Camera) {
        const glm::vec3 p = Camera->transform().position();
        out["position"] = {p.x, p.y, p.z};
    }
}

} // namespace game
