/*
 * Passes colliders that enter this trigger to the DisplayControl on the parent object, looked up
 * once in Start; without one, entries are ignored.
 */
#include "game/factory/DisplayProductionTrigger.h"

#include "game/factory/DisplayControl.h"

namespace game {

void DisplayProductionTrigger::Start() {
    displayControl =
        gameObject()->parent() ? gameObject()->parent()->GetComponent<DisplayControl>() : nullptr;
}

void DisplayProductionTrigger::OnTriggerEnter(engine::Collider* other) {
    if (displayControl)
        displayControl->OnTriggerEnterProduction(other);
}

} // namespace game
