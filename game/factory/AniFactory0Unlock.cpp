/*
 * Turns the "SetUseActive" animation event into a SetView call on the parent's Factory0Control,
 * which Start looks up once; other event names are ignored.
 */
#include "game/factory/AniFactory0Unlock.h"

#include "game/factory/Factory0Control.h"

namespace game {

void AniFactory0Unlock::Start() {
    factory0Control =
        gameObject()->parent() ? gameObject()->parent()->GetComponent<Factory0Control>() : nullptr;
}

void AniFactory0Unlock::OnAnimationEvent(const std::string& name) {
    if (name == "SetUseActive")
        SetUseActive();
}

void AniFactory0Unlock::SetUseActive() {
    // Stays null without a parent or its component; the event then does nothing.
    if (factory0Control)
        factory0Control->SetView();
}

} // namespace game
