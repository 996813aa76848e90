/*
 * Looks up the machine two parents up once at start, then forwards each collider entering the zone
 * to it; with no machine found, entries are ignored.
 */
#include "game/factory/FactoryUnLockTrigger.h"

#include "game/factory/Factory0Control.h"

namespace game {

void FactoryUnLockTrigger::Start() {
    engine::GameObject* parent = gameObject()->parent();
    engine::GameObject* machine = parent ? parent->parent() : nullptr;
    factory0Control = machine ? machine->GetComponent<Factory0Control>() : nullptr;
}

void FactoryUnLockTrigger::OnTriggerEnter(engine::Collider* other) {
    if (factory0Control)
        factory0Control->OnTriggerEnterUnLock(other);
}

} // namespace game
