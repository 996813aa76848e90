#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

namespace engine {
class Camera;
}

namespace game {

// The camera rig: glides after the player at a fixed offset, or for a while towards a point of
// interest at half the distance. A portrait screen shows little to either side of the player,
// so while what the guide shows is near, the rig leans towards it, as little as keeps it in
// view and never so far that the player nears an edge.
class CameraMgr : public Singleton<CameraMgr> {
public:
    // Where what the guide shows must stay, in view coordinates (-1..1 from the centre): clear
    // of the edges and below the HUD's top row.
    static constexpr float GoalAcross = 0.95f;
    static constexpr float GoalBelow = -0.8f;
    static constexpr float GoalAbove = 0.66f;
    // Where the player must stay: well inside, whatever the rig leans to.
    static constexpr float PlayerAcross = 0.65f;
    static constexpr float PlayerBelow = -0.55f;
    static constexpr float PlayerAbove = 0.45f;
    // The lean reaches at most this far across and up or down the ground.
    static constexpr float MaxLeanAcross = 3.5f;
    static constexpr float MaxLeanAlong = 4.0f;
    // It is full while the goal is this near the player and gone this far away.
    static constexpr float LeanNear = 9.0f;
    static constexpr float LeanFar = 13.0f;
    // Stepping back widens the view; it is tried in steps this long.
    static constexpr float StepBack = 0.5f;
    // How quickly the lean follows a change of goal, per second.
    static constexpr float LeanRate = 4.0f;
    engine::GameObject* CameraF = nullptr;
    engine::GameObject* Camera = nullptr;
    glm::vec3 Dir{0.0f};
    bool isOther = false;
    engine::GameObject* nowOther = nullptr;
    float smoothing = 5.0f;
    glm::vec3 targetCamPos{0.0f};
    float nowTime = 0.0f;
    float timeLong = 0.0f;
    // The lean of the follow target towards what the guide shows, on the ground.
    glm::vec3 framing{0.0f};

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

    // The lean that keeps what the guide shows in view with the player at `player`, before it
    // is eased in; `shows` tells whether anything is shown.
    glm::vec3 WantedFraming(const glm::vec3& player, bool* shows = nullptr) const;

private:
    engine::Camera* eye_ = nullptr;
    // The first goal of a session is framed at once: the first view already shows it.
    bool leaning_ = false;
};

} // namespace game
