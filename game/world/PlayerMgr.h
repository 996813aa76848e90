#pragma once

#include "game/core/BroadcastCallBack.h"
#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

namespace engine {
class Animator;
class CharacterController;
} // namespace engine

namespace game {

class PlayerControl;
class AttrackControl;

enum class PlayerMoveCondition : int { Idle = 0, Move = 1 };
const char* ToString(PlayerMoveCondition c);

// The player character: made at start-up, steered by the joystick messages, moved, turned and
// animated once a frame, and known to the rest of the game as moving or standing still.
class PlayerMgr : public Singleton<PlayerMgr> {
public:
    static constexpr float JoystickRadius = 40.0f; // pixels
    static constexpr float MoveThreshold = 0.1f;   // of full deflection squared
    // The carried arrow hides this close to the marker it points at (world units).
    static constexpr float GuideHideDistance = 2.0f;

    engine::GameObject* PlayerF = nullptr;
    engine::GameObject* Player = nullptr;
    engine::CharacterController* characterController = nullptr;
    engine::Animator* animator = nullptr;
    glm::vec3 MouseEnter{0.0f};
    glm::vec3 MouseDrag{0.0f};
    glm::vec3 nowDirection{0.0f};
    engine::GameObject* MouseControl = nullptr;
    engine::GameObject* In = nullptr;
    engine::GameObject* Out = nullptr;
    bool canMove = false;
    float speed = 0.2f;
    engine::GameObject* ArrowRoot = nullptr;
    PlayerControl* playerControl = nullptr;
    AttrackControl* attrackControl = nullptr;
    PlayerMoveCondition playerMoveCondition = PlayerMoveCondition::Idle;
    float initwidth = 0.0f;
    float initheight = 0.0f;

    // False when the character's template is missing.
    bool Init();
    bool InitPlayer();
    void InitMsg();
    void ClearMsg();
    void Clear() { ClearMsg(); }
    void StartBattle() { canMove = true; }

    void OnCtrlDown(MsgPayload payload);
    void OnCtrlDrag(MsgPayload payload);
    void OnCtrlUp(MsgPayload payload);
    // The frame step: nothing happens until play has started.
    void OnUpdate();
    // The guide's part of the frame: moves the guide on and points the carried arrow at the
    // marker of the step reached, or ends the guide for good after its last step; once it has
    // ended, moves the hint.
    void GuideStep();
    // The world rotation that turns +z towards `direction` (a unit vector).
    static glm::quat LookRotation(const glm::vec3& direction);

    // Four coins fly from the character to `EndPos`; the gold itself has already moved.
    void ShowDecreaseGold(glm::vec3 EndPos);
    void RecycleGold(engine::GameObject* coin);

    void Dump(nlohmann::json& out) const;
};

} // namespace game
