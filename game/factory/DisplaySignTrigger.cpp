/*
 * Forwards colliders entering and leaving this zone to the parent object's DisplayControl, found
 * in Start, so one receiver sees both events; without one they are dropped.
 */
#include "game/factory/DisplaySignTrigger.h"

#include "game/factory/DisplayControl.h"

namespace game {

void DisplaySignTrigger::Start() {
    displayControl =
        gameObject()->parent() ? gameObject()->parent()->GetComponent<DisplayControl>() : nullptr;
}

void DisplaySignTrigger::OnTriggerEnter(engine::Collider* other) {
    if (displayControl)
        displayControl->OnTriggerEnterSign(other);
}

void DisplaySignTrigger::OnTriggerExit(engine::Collider* other) {
    if (displayControl)
        displayControl->OnTriggerExitSign(other);
}

} // namespace game
