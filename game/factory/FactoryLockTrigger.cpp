/*
 * Opens the factory from a free pad: Start sets up the pad, the trigger events feed it, and its
 * completion calls DecreaseMoney. That raises the factory level first, then unlocks the first
 * line, then starts the intake machine's unlock.
 */
#include "game/factory/FactoryLockTrigger.h"

#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryMgr.h"

#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

namespace game {

void FactoryLockTrigger::Start() {
    factory0Control =
        gameObject()->parent() ? gameObject()->parent()->GetComponent<Factory0Control>() : nullptr;
    engine::GameObject* label = gameObject()->Find("Unlock/num");
    text = label ? label->GetComponent<engine::Text>() : nullptr;
    UnlockPad::SetLabel(text, FactoryMgr::Instance().FactoryLockMoney());
    UnlockPad::Settings s;
    s.kind = PadKind::Free;
    s.onComplete = [this] { DecreaseMoney(); };
    pad.Init(this, std::move(s));
}

void FactoryLockTrigger::OnTriggerEnter(engine::Collider* other) {
    pad.OnTriggerEnter(other);
}

void FactoryLockTrigger::OnTriggerExit(engine::Collider* other) {
    pad.OnTriggerExit(other);
}

void FactoryLockTrigger::DecreaseMoney() {
    FactoryMgr& factory = FactoryMgr::Instance();
    // Standing on it again while the machine unpacks must not open the factory twice.
    if (factory.FactoryLv() >= 0)
        return;
    // Goes from -1 straight to 1, skipping 0, a level with an intake but no line to send pieces
    // to. Reaching 1 also opens the first chocolate kind in the market.
    factory.SetFactoryLv(factory.FactoryLv() + 2);
    if (!factory.FactoryControls.empty() && factory.FactoryControls[0]) {
        FactoryControl* first = factory.FactoryControls[0];
        first->gameObject()->SetActive(true);
        // Makes the line's Start call SetView0, which shows the machines without an animation.
        first->IsZero = true;
        // Stored now, with the level: a game stopped before the line first shows still has it.
        first->SetisLock(false);
    }
    if (factory0Control)
        factory0Control->UnLockDemo();
}

void FactoryLockTrigger::Dump(nlohmann::json& out) const {
    out["onPad"] = pad.onPad();
    out["used"] = pad.done();
    out["label"] = text ? text->text : "";
}

} // namespace game
