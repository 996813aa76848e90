/*
 * Opens and closes two sorts of door by counting who stands in the trigger. Entering cancels a
 * pending close and raises num; when the last one leaves, a delayed close is scheduled.
 * DoorControl remembers its state in isOpen, while AutoDoorControl tells it from num and the
 * pending close.
 */
#include "game/market/DoorControl.h"

#include "game/core/SoundMgr.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

#include <nlohmann/json.hpp>

#include <string>

namespace game {

namespace {

constexpr int PlayerLayer = 3;
constexpr int WorkerLayer = 7;
const std::string kCloseDoor = "closeDoor";
const std::string kAutoClose = "CloseDoor";
const std::string kUpOpen = "UpOpen";
const std::string kDownOpen = "DownOpen";
const std::string kOpen = "Open";

// The player and porters swing the back door; farmers, customers and triggers do not.
bool SwingsDoor(const engine::Collider* other) {
    if (!other || !other->gameObject())
        return false;
    const engine::GameObject* go = other->gameObject();
    return (go->layer == PlayerLayer && go->tag == "Player") ||
           (go->layer == WorkerLayer && go->tag == "porter");
}

bool OnLayer3(const engine::Collider* other) {
    return other && other->gameObject() && other->gameObject()->layer == PlayerLayer;
}

} // namespace

void DoorControl::Start() {
    animator = GetComponent<engine::Animator>();
}

void DoorControl::OnTriggerEnter(engine::Collider* other) {
    if (!SwingsDoor(other))
        return;
    CancelInvoke(kCloseDoor);
    // During the close delay num is 0 but isOpen still true, so someone coming back then neither
    // changes the swing direction nor repeats the sound.
    if (!isOpen && num == 0) {
        // Away from whoever comes: from the lower-z side the door swings up.
        const bool fromBelow =
            other->gameObject()->transform().position().z < transform().position().z;
        if (animator)
            animator->SetBool(fromBelow ? kUpOpen : kDownOpen, true);
        isOpen = true;
        SoundMgr::PlayAt(Sfx::Door, transform().position());
    }
    ++num;
}

void DoorControl::OnTriggerExit(engine::Collider* other) {
    if (!SwingsDoor(other))
        return;
    CancelInvoke(kCloseDoor);
    --num;
    // With two inside, the first exit leaves 1 and starts no timer; the second starts it.
    // Resetting to 0 keeps an unmatched exit from leaving num negative, which would fail the num
    // == 0 test on the next entry.
    if (num <= 0) {
        num = 0;
        Invoke(kCloseDoor, CloseDelay, [this] { closeDoor(); });
    }
}

void DoorControl::closeDoor() {
    if (animator) {
        // Both flags are cleared because the side it opened from is not kept.
        animator->SetBool(kUpOpen, false);
        animator->SetBool(kDownOpen, false);
    }
    isOpen = false;
}

void DoorControl::Dump(nlohmann::json& out) const {
    out["num"] = num;
    out["isOpen"] = isOpen;
}

void AutoDoorControl::Start() {
    animator = GetComponent<engine::Animator>();
}

void AutoDoorControl::OnTriggerEnter(engine::Collider* other) {
    if (!OnLayer3(other))
        return;
    // Heard as it starts to open, not for everyone who walks through while it stands open.
    if (num == 0 && !IsInvoking(kAutoClose))
        SoundMgr::PlayAt(Sfx::Door, transform().position());
    // Must follow the sound check, which reads the pending close as a sign that the door is still
    // open.
    CancelInvoke(kAutoClose);
    if (animator)
        animator->SetBool(kOpen, true);
    ++num;
}

void AutoDoorControl::OnTriggerExit(engine::Collider* other) {
    if (!OnLayer3(other))
        return;
    CancelInvoke(kAutoClose);
    --num;
    if (num <= 0) {
        num = 0;
        Invoke(kAutoClose, CloseDelay, [this] { CloseDoor(); });
    }
}

void AutoDoorControl::CloseDoor() {
    if (animator)
        animator->SetBool(kOpen, false);
}

void AutoDoorControl::Dump(nlohmann::json& out) const {
    out["num"] = num;
    // Read back from the animator, so a door without one reports closed.
    out["open"] = animator && animator->GetBool(kOpen);
}

} // namespace game
