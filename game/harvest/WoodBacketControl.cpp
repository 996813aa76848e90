/*
 * Pictures an amount by switching child models on and off: Awake caches the children of "cocoa",
 * and OnStart hides them all before showing the first ones, so a lower count leaves nothing over
 * from an earlier call.
 */
#include "game/harvest/WoodBacketControl.h"

#include <nlohmann/json.hpp>

namespace game {

void WoodBacketControl::Awake() {
    cocoa = gameObject()->Find("cocoa");
    cocoas.clear();
    if (!cocoa)
        return;
    for (auto& piece : cocoa->children()) {
        cocoas.push_back(piece.get());
        piece->SetActive(false); // a crate starts empty
    }
}

void WoodBacketControl::OnStart(int nowNum) {
    AllToDisable();
    // With 10 cached pieces, 12 shows 10 and a negative count shows none.
    for (int i = 0; i < nowNum && i < static_cast<int>(cocoas.size()); ++i)
        cocoas[static_cast<size_t>(i)]->SetActive(true);
}

void WoodBacketControl::AllToDisable() {
    if (!cocoa)
        return;
    for (auto& piece : cocoa->children())
        piece->SetActive(false);
}

void WoodBacketControl::Dump(nlohmann::json& out) const {
    int shown = 0;
    for (auto* c : cocoas)
        shown += c->activeSelf();
    out["shown"] = shown;
}

} // namespace game
