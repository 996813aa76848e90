/*
 * Runs the roaster's upgrade pad and its glow from the same trigger events. Each event goes to the
 * inherited pad first; pieces are then counted in and out, and the count alone decides whether
 * smoke and light show. Buying levels is left to the base class.
 */
#include "game/factory/RoasterTrigger.h"

#include "game/factory/Bodies.h"

#include <nlohmann/json.hpp>

namespace game {

// At level 4 the panel reads 1 + 0.8 x 4 = 4.2, or 420%. The zero levelUpScale leaves the burst's
// scale untouched.
const UpgradeStation::Kind RoasterTrigger::kRoaster{
    .levelKey = "ROASTERMPLOYLV",
    .moneyKey = "ROASTEREMPLOYMONEY",
    .perLine = false,
    .LvMoney = {500, 600, 1000, 5000, 10000, 0},
    .pad = PadKind::WholeBalance,
    .interval = 1.5f,
    .levelUpFx = "levelUpFX",
    .levelUpPosition = {0, 0, -4.45f},
    .levelUpScale = 0.0f,
    .levelLabelOffset = 1,
    .ownAnimator = false,
    .speedPerLevel = 0.8f,
};

void RoasterTrigger::Start() {
    Smoke = gameObject()->Find("Smoke");
    light = gameObject()->Find("light");
    piecesInside = 0;
    FxActive(false);
    UpgradeStation::Start();
}

void RoasterTrigger::FindLevelModels() {
    CollectLevels(gameObject(), lvSum);
    // The intake machine's body grows with the roaster too.
    engine::GameObject* machine =
        gameObject()->parent() ? gameObject()->parent()->parent() : nullptr;
    // These are gathered in child order, not by number, so the children must stand in level order
    // for the index to match.
    CollectLevels(machine ? machine->Find("disintegrator") : nullptr, lvSum2, true);
}

void RoasterTrigger::OnTriggerEnter(engine::Collider* other) {
    UpgradeStation::OnTriggerEnter(other);
    if (Bodies::Piece(other)) {
        ++piecesInside;
        FxActive(true);
    }
}

void RoasterTrigger::OnTriggerExit(engine::Collider* other) {
    UpgradeStation::OnTriggerExit(other);
    // With two pieces inside, the first exit leaves 1 and the glow stays; the second reaches 0 and
    // ends it. The check above zero keeps an unmatched exit from driving the count negative.
    if (Bodies::Piece(other) && piecesInside > 0 && --piecesInside == 0)
        FxActive(false);
}

void RoasterTrigger::FxActive(bool on) {
    if (Smoke)
        Smoke->SetActive(on);
    if (light)
        light->SetActive(on);
}

void RoasterTrigger::Dump(nlohmann::json& out) const {
    UpgradeStation::Dump(out);
    out["piecesInside"] = piecesInside;
}

} // namespace game
