/*
 * Feeds a market tile's price, label and trigger events into an UnlockPad, which handles the
 * payment, and shows the preview while the player stands there. InitPad has to run first: until it
 * does, ReSetUI returns at once. Prices are read from the derived class at each refresh, so
 * another purchase can change them.
 */
#include "game/market/MarketPad.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace game {

void MarketPad::InitPad(const char* labelPath, engine::GameObject* preview,
                        const engine::GameObject* coinsTo, std::function<void(int)> onOwedChanged,
                        std::function<void()> onComplete) {
    engine::GameObject* label = gameObject()->Find(labelPath);
    txtMoney = label ? label->GetComponent<engine::Text>() : nullptr;
    modelA = preview;
    if (modelA)
        modelA->SetActive(false);
    UnlockPad::Settings s;
    s.kind = PadKind::WholeBalance;
    s.price = Price();
    s.fullPrice = FullPrice();
    s.label = txtMoney;
    s.coinTarget = UnlockPad::CoinsTo(coinsTo, gameObject());
    s.onOwedChanged = std::move(onOwedChanged);
    s.onComplete = std::move(onComplete);
    // The settings and both callbacks are moved away here, so nothing below may read s.
    pad.Init(this, std::move(s));
    // Set before ReSetUI, which would otherwise return early and leave the label uncounted.
    started_ = true;
    ReSetUI();
}

void MarketPad::OnDisable() {
    if (modelA)
        modelA->SetActive(false);
    // A hidden pad takes nothing, even from a player who never stepped off it.
    pad.OnPlayerExit();
}

void MarketPad::OnTriggerEnter(engine::Collider* other) {
    if (!UnlockPad::IsPlayer(other))
        return;
    pad.OnPlayerEnter();
    if (modelA)
        modelA->SetActive(true);
}

void MarketPad::OnTriggerExit(engine::Collider* other) {
    if (!UnlockPad::IsPlayer(other))
        return;
    pad.OnPlayerExit();
    if (modelA)
        modelA->SetActive(false);
}

void MarketPad::ReSetUI() {
    if (!started_)
        return; // the pad reads its price when it starts
    // The label below reads pad.owed, so the pad takes the new price first.
    pad.Reprice(Price(), FullPrice());
    UnlockPad::CountLabel(txtMoney, pad.owed);
}

// Counts the label to zero and leaves what the pad owes unchanged.
void MarketPad::ReSetUI0() {
    UnlockPad::CountLabel(txtMoney, 0);
}

void MarketPad::Dump(nlohmann::json& out) const {
    out["owed"] = pad.owed;
    out["onPad"] = pad.onPad();
    out["label"] = txtMoney ? txtMoney->text : "";
}

} // namespace game
