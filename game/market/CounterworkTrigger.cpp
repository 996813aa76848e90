/*
 * Two trigger volumes, the work zone and the upgrade pad, pass their contacts on to the counter
 * they belong to, each through its own pair of counter methods.
 */
#include "game/market/CounterworkTrigger.h"

#include "game/market/CounterUnLockTrigger.h"

#include "engine/core/GameObject.h"

namespace game {

namespace {

// The counter is looked for on the direct parent only, so a volume must stay an immediate child of
// its counter.
CounterUnLockTrigger* CounterOf(const engine::Component* volume) {
    engine::GameObject* parent = volume->gameObject()->parent();
    return parent ? parent->GetComponent<CounterUnLockTrigger>() : nullptr;
}

} // namespace

void CounterworkTrigger::Start() {
    counterUnLockTrigger = CounterOf(this);
}

void CounterworkTrigger::OnTriggerEnter(engine::Collider* other) {
    // Contacts that arrive before Start, or without a counter on the parent, are dropped.
    if (counterUnLockTrigger)
        counterUnLockTrigger->OnTriggerEnterwork(other);
}

void CounterworkTrigger::OnTriggerExit(engine::Collider* other) {
    if (counterUnLockTrigger)
        counterUnLockTrigger->OnTriggerExitwork(other);
}

void CounterupLvTrigger::Start() {
    counterUnLockTrigger = CounterOf(this);
}

void CounterupLvTrigger::OnTriggerEnter(engine::Collider* other) {
    if (counterUnLockTrigger)
        counterUnLockTrigger->OnTriggerEnterupLv(other);
}

void CounterupLvTrigger::OnTriggerExit(engine::Collider* other) {
    if (counterUnLockTrigger)
        counterUnLockTrigger->OnTriggerExitupLv(other);
}

} // namespace game
