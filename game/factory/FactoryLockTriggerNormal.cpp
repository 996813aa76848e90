/*
 * Sells this plot's line. Start hands the pad the debt kept by FactoryMgr, and each change in what
 * is owed is written back there. The last payment runs Bought, which raises the factory level and
 * then unlocks the line found on the parent object. That line's lock gates entry but not leaving.
 */
#include "game/factory/FactoryLockTriggerNormal.h"

#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryMgr.h"

#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

namespace game {

void FactoryLockTriggerNormal::Start() {
    factoryControl =
        gameObject()->parent() ? gameObject()->parent()->GetComponent<FactoryControl>() : nullptr;
    engine::GameObject* label = gameObject()->Find("newlineMesh/Unlock/num");
    text = label ? label->GetComponent<engine::Text>() : nullptr;
    MoneyEndPos = gameObject()->Find("MoneyEndPos");

    // What is owed is the factory's: one amount for whichever line is on sale.
    UnlockPad::Settings s;
    s.kind = PadKind::WholeBalance;
    // Copied once, so FactoryMgr must already hold the stored amount when this runs.
    s.price = FactoryMgr::Instance().FactoryLockMoney();
    s.label = text;
    s.coinTarget = UnlockPad::CoinsTo(MoneyEndPos, gameObject());
    s.onOwedChanged = [](int owed) { FactoryMgr::Instance().SetFactoryLockMoney(owed); };
    s.onComplete = [this] { Bought(); };
    pad.Init(this, std::move(s));
    UnlockPad::CountLabel(text, pad.owed);
}

void FactoryLockTriggerNormal::OnTriggerEnter(engine::Collider* other) {
    // A bought line's pad takes nothing more, even during the line's unlock.
    if (factoryControl && factoryControl->isLock())
        pad.OnTriggerEnter(other);
}

void FactoryLockTriggerNormal::OnTriggerExit(engine::Collider* other) {
    // Passed on without the lock check, since the line may have been bought while the player was
    // still standing here.
    pad.OnTriggerExit(other);
}

void FactoryLockTriggerNormal::Bought() {
    FactoryMgr& factory = FactoryMgr::Instance();
    // Raised even when no line was found above. From level 1 it becomes 2, for which
    // CulUnlockMoney gives 500 x 2 + 500 = 1500.
    factory.SetFactoryLv(factory.FactoryLv() + 1);
    if (factoryControl)
        factoryControl->UnLockDemo();
}

void FactoryLockTriggerNormal::Dump(nlohmann::json& out) const {
    out["owed"] = pad.owed;
    out["onPad"] = pad.onPad();
    out["bought"] = pad.done();
    out["label"] = text ? text->text : "";
}

} // namespace game
