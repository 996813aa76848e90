/*
 * Turns the "SetUseActive" animation event into a SetView call on the parent's FactoryControl,
 * which Start looks up once; other event names are ignored.
 */
#include "game/factory/AniFactoryUnlock.h"

#include "game/factory/FactoryControl.h"

namespace game {

void AniFactoryUnlock::Start() {
    factoryControl =
        gameObject()->parent() ? gameObject()->parent()->GetComponent<FactoryControl>() : nullptr;
}

void AniFactoryUnlock::OnAnimationEvent(const std::string& name) {
    if (name == "SetUseActive")
        SetUseActive();
}

void AniFactoryUnlock::SetUseActive() {
    // Stays null without a parent or its component; the event then does nothing.
    if (factoryControl)
        factoryControl->SetView();
}

} // namespace game
