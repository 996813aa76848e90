/*
 * Adds a press to the upgrade station: a piece entering the trigger starts the tracking, each
 * frame poses the press by that piece's position, and the frame that finishes it sets off the
 * smoke. The overrides call the base first, so the pad gets the same frames and contacts.
 */
#include "game/factory/PressStation.h"

#include "game/factory/Bodies.h"
#include "game/factory/ChocolateControl.h"

#include "engine/anim/Animator.h"
#include "engine/fx/ParticleSystem.h"

#include <nlohmann/json.hpp>

namespace game {

void PressStation::Start() {
    // The base must run first here: it reads the line number into bh, from which Update works out
    // the finished look.
    UpgradeStation::Start();
    engine::GameObject* root = gameObject()->Find(pressRoot());
    press.animator = root ? root->GetComponent<engine::Animator>() : nullptr;
    if (press.animator)
        press.animator->speed = 0.0f; // only ever held where the piece is
    smokeFx = smokeChild() ? gameObject()->Find(smokeChild()) : nullptr;
}

void PressStation::Update() {
    UpgradeStation::Update();
    // Line k makes chocolate of kind k, look 2k + 1.
    if (press.Update(2 * bh + 1) && smokeFx)
        if (auto* fx = smokeFx->GetComponent<engine::ParticleSystem>())
            fx->Play();
}

void PressStation::OnTriggerEnter(engine::Collider* other) {
    UpgradeStation::OnTriggerEnter(other);
    if (ChocolateControl* piece = Bodies::Piece(other))
        press.Enter(piece, transform().position().x);
}

void PressStation::OnTriggerExit(engine::Collider* other) {
    UpgradeStation::OnTriggerExit(other);
    if (Bodies::Piece(other))
        press.Exit();
}

void PressStation::Dump(nlohmann::json& out) const {
    UpgradeStation::Dump(out);
    out["isWorking"] = press.isWorking;
    out["progress"] = press.Progress();
}

} // namespace game
