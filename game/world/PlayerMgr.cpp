#include "game/world/PlayerMgr.h"

#include "game/core/ObjectPool.h"
#include "game/core/Send.h"
#include "game/core/SoundMgr.h"
#include "game/core/Util.h"
#include "game/core/WorldRoot.h"
#include "game/harvest/AttrackControl.h"
#include "game/harvest/PlayerControl.h"
#include "game/world/ArrowMgr.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/CharacterController.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace game {

const char* ToString(PlayerMoveCondition c) {
    return c == PlayerMoveCondition::Move ? "Move" : "Idle";
}

bool PlayerMgr::Init() {
    canMove = false;
    EnsureRoot(PlayerF, "PlayerF");
    // Messages are registered last, so a missing character template leaves no handlers behind.
    if (!InitPlayer())
        return false;
    InitMsg();
    return true;
}

bool PlayerMgr::InitPlayer() {
    Player = ObjectPool::Instance().Get("Player", "Char", PlayerF, false);
    if (!Player)
        return false;
    Player->transform().SetPosition({0, 0, -21});
    // These lookups may come back null without failing the set-up; OnUpdate checks the animator,
    // the controller and the attack control before using them.
    animator = Player->GetComponent<engine::Animator>();
    playerControl = Player->GetComponent<PlayerControl>();
    characterController = Player->GetComponent<engine::CharacterController>();
    attrackControl = Util::GetChildControl<AttrackControl>(Player, "AttrackPos");
    ArrowRoot = Player->Find("GuideArrowRoot");
    // Hidden until GuideStep has worked out where it should point.
    if (ArrowRoot)
        ArrowRoot->SetActive(false);
    return true;
}

void PlayerMgr::InitMsg() {
    Send::RegisterMsg(SendType::CtrlUp, BroadcastCallBack::Of(this, &PlayerMgr::OnCtrlUp));
    Send::RegisterMsg(SendType::CtrlDown, BroadcastCallBack::Of(this, &PlayerMgr::OnCtrlDown));
    Send::RegisterMsg(SendType::CtrlDrag, BroadcastCallBack::Of(this, &PlayerMgr::OnCtrlDrag));
}

// Each callback is built again from the same object and method as in InitMsg, so the two lists
// have to change together.
void PlayerMgr::ClearMsg() {
    Send::UnregisterMsg(SendType::CtrlUp, BroadcastCallBack::Of(this, &PlayerMgr::OnCtrlUp));
    Send::UnregisterMsg(SendType::CtrlDown, BroadcastCallBack::Of(this, &PlayerMgr::OnCtrlDown));
    Send::UnregisterMsg(SendType::CtrlDrag, BroadcastCallBack::Of(this, &PlayerMgr::OnCtrlDrag));
}

void PlayerMgr::OnCtrlDown(MsgPayload payload) {
    const engine::PointerEventData* e = payload.GetPointer(0);
    MouseEnter = {e->position.x, e->position.y, 0.0f};
    if (MouseControl)
        MouseControl->SetActive(true);
    if (In) {
        // The base goes under the finger, in canvas units.
        const glm::ivec2 screen = engine::UIScreen::Size();
        In->transform().SetLocalPosition(
            {initwidth * (MouseEnter.x / static_cast<float>(screen.x)),
             initheight * (MouseEnter.y / static_cast<float>(screen.y)),
             In->transform().localPosition().z});
    }
}

void PlayerMgr::OnCtrlDrag(MsgPayload payload) {
    const engine::PointerEventData* e = payload.GetPointer(0);
    MouseDrag = {e->position.x, e->position.y, 0.0f};
    glm::vec3 v = MouseDrag - MouseEnter;
    const float length = glm::length(v);
    if (length >= JoystickRadius)
        v = (length > 0.00001f ? v / length : glm::vec3(0.0f)) * JoystickRadius;
    nowDirection = v;
    if (Out) {
        // The knob offset stays in screen pixels.
        Out->transform().SetLocalPosition({v.x, v.y, Out->transform().localPosition().z});
    }
}

void PlayerMgr::OnCtrlUp(MsgPayload) {
    // Stops the walk but leaves MouseEnter and MouseDrag alone, because the facing is still read
    // from them.
    nowDirection = {0, 0, 0};
    if (MouseControl)
        MouseControl->SetActive(false);
}

void PlayerMgr::ShowDecreaseGold(glm::vec3 EndPos) {
    if (!Player)
        return;
    static const std::string folder = "MainRoad";
    static const std::string name = "money";
    const glm::vec3 start = Player->transform().position() + glm::vec3(0.0f, 0.7f, 0.0f);
    // Staggered so the coins arrive one after another rather than as one lump.
    for (float seconds : {0.5f, 0.7f, 0.9f, 1.2f}) {
        engine::GameObject* coin = ObjectPool::Instance().Get(folder, name, false);
        if (!coin)
            return;
        coin->transform().SetPosition(start);
        engine::DOMove(coin->transform(), EndPos, seconds)->OnComplete([this, coin] {
            // Each coin ticks as it lands; the tick's own gap keeps a long payment from
            // rattling.
            SoundMgr::PlayAt(Sfx::CoinTick, coin->transform().position());
            RecycleGold(coin);
        });
    }
}

void PlayerMgr::RecycleGold(engine::GameObject* coin) {
    if (coin)
        ObjectPool::Instance().Recycle(coin, true);
}

void PlayerMgr::OnUpdate() {
    if (!canMove || !Player)
        return;
    GuideStep();

    // The squared share of full deflection: 40 pixels give 1 and 20 pixels give 0.25. Squaring
    // avoids a root, and it means the 0.1 threshold is crossed at about 12.6 pixels, not at 4.
    const float s = glm::dot(nowDirection, nowDirection) / (JoystickRadius * JoystickRadius);
    if (animator)
        animator->SetFloat("speed", s);
    const bool moving = s > MoveThreshold;
    playerMoveCondition = moving ? PlayerMoveCondition::Move : PlayerMoveCondition::Idle;
    // Passes on the same moving flag that sets playerMoveCondition, so the two agree within a
    // frame.
    if (attrackControl)
        attrackControl->IsMove = moving;

    // Even a deflection below the threshold creeps, while the player still counts as idle.
    const float dt = engine::Time::deltaTime();
    // Up on the screen becomes +z in the world. Full deflection gives 40 * 0.2 = 8 units a second,
    // and dt keeps that the same at any frame rate.
    const glm::vec3 step{nowDirection.x * speed * dt, 0.0f, nowDirection.y * speed * dt};
    if (characterController)
        characterController->Move(step);
    else
        Player->transform().SetPosition(Player->transform().position() + step);

    // Facing comes from the raw pointer positions, so it keeps the last drag after release.
    const glm::vec3 d = MouseDrag - MouseEnter;
    const float dl = glm::length(d);
    const glm::vec3 u = dl > 0.00001f ? d / dl : glm::vec3(0.0f);
    // The angle away from straight up, 0 to 180 degrees, with no side to it; the next line takes
    // the sign from x. A drag to the right gives u.y = 0 and yaw 90, one to the left -90. The
    // clamp keeps a rounding error from pushing acos out of its range into NaN.
    const float a = std::acos(glm::clamp(u.y, -1.0f, 1.0f));
    const float yaw = MouseDrag.x > MouseEnter.x ? a * 57.29578f : a * -57.29578f;
    Player->transform().SetLocalEulerAngles({0.0f, yaw, 0.0f});
}

void PlayerMgr::GuideStep() {
    ArrowMgr& guide = ArrowMgr::Instance();
    if (guide.IsEnd()) {
        // Past the guide, the quieter hint goes on showing what the wallet can buy.
        guide.HintStep(Player->transform().position());
        return;
    }
    guide.ArrowBh();
    // The carried arrow is shown for the step reached unless the guide has just ended or the
    // player already stands at its marker; it is switched once a frame, to what it ends up as.
    const int i = guide.numnow;
    if (guide.IsEnd()) {
        if (ArrowRoot)
            ArrowRoot->SetActive(false);
        guide.Setendnow(true);
        return;
    }
    if (!ArrowRoot || i < 0 || i >= static_cast<int>(guide.ArrowSum.size()))
        return;
    // Standing at the goal, the marker alone says where it is.
    const glm::vec3 from = ArrowRoot->transform().position();
    const glm::vec3 to = guide.ArrowSum[i]->transform().position();
    const glm::vec3 d = to - from;
    const float distance = glm::length(d);
    if (distance < GuideHideDistance) {
        ArrowRoot->SetActive(false);
        return;
    }
    ArrowRoot->SetActive(true);
    ArrowRoot->transform().SetRotation(LookRotation(d / distance));
}

glm::quat PlayerMgr::LookRotation(const glm::vec3& direction) {
    // Yaw about y (clockwise from +z seen from above), then a pitch about x: +z goes to
    // `direction`.
    const float yaw = std::atan2(direction.x, direction.z) * 57.29578f;
    // A positive turn about x tips +z downwards, hence the minus: direction (0, 0.6, 0.8) gives
    // yaw 0 and a pitch of about -36.9, which points up.
    const float pitch = -std::asin(glm::clamp(direction.y, -1.0f, 1.0f)) * 57.29578f;
    return engine::Transform::EulerToQuat({pitch, yaw, 0.0f});
}

void PlayerMgr::Dump(nlohmann::json& out) const {
    out["canMove"] = canMove;
    out["playerMoveCondition"] = ToString(playerMoveCondition);
    out["nowDirection"] = {nowDirection.x, nowDirection.y, nowDirection.z};
    out["MouseEnter"] = {MouseEnter.x, MouseEnter.y};
    out["MouseDrag"] = {MouseDrag.x, MouseDrag.y};
    out["initwidth"] = initwidth;
    out["initheight"] = initheight;
    // Position and yaw are left out when there is no character, so a reader of the dump must allow
    // for missing keys.
    if (Player) {
        const glm::vec3 p = Player->transform().position();
        out["position"] = {p.x, p.y, p.z};
        out["yaw"] = Player->transform().localEulerAngles().y;
    }
    if (ArrowRoot) {
        out["guideArrowShown"] = ArrowRoot->activeSelf();
        const glm::vec3 f = ArrowRoot->transform().forward();
        out["guideArrowForward"] = {f.x, f.y, f.z};
    }
}

} // namespace game
