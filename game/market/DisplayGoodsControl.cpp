#include "game/market/DisplayGoodsControl.h"

#include "game/market/DisplayGoodsRoot.h"
#include "game/market/DisplayGoodsSignTrigger.h"

#include "engine/assets/JsonValues.h"
#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

namespace game {

const char* ToString(DisplayGoodsCondition c) {
    switch (c) {
    case DisplayGoodsCondition::None:
        return "None";
    case DisplayGoodsCondition::Lock:
        return "Lock";
    case DisplayGoodsCondition::UnLock:
        return "UnLock";
    }
    return "?";
}

void DisplayGoodsControl::Start() {
    FindParts();
    SetView();
}

void DisplayGoodsControl::FindParts() {
    if (found_)
        return;
    // Set before the lookup and never cleared, so a child that was absent stays null; SetView
    // checks each pointer for that reason.
    found_ = true;
    engine::GameObject* go = gameObject();
    ChocolateRoot = go->Find("chocolateRoot");
    CustomerPos = go->Find("CustomerPos");
    PlayerPos = go->Find("PlayerPos");
    StandSign = go->Find("StandSign");
    Model = go->Find("model");
    Sign = go->Find("sign");
    displayGoodsRoot = ChocolateRoot ? ChocolateRoot->GetComponent<DisplayGoodsRoot>() : nullptr;
    pad_ = Sign ? Sign->GetComponent<DisplayGoodsSignTrigger>() : nullptr;
}

void DisplayGoodsControl::SetView() {
    FindParts();
    // None makes both flags false, which hides all four parts, stand sign included.
    const bool bought = displayGoodsCondition == DisplayGoodsCondition::UnLock;
    const bool forSale = displayGoodsCondition == DisplayGoodsCondition::Lock;
    if (ChocolateRoot)
        ChocolateRoot->SetActive(bought);
    if (Model)
        Model->SetActive(bought);
    if (Sign)
        Sign->SetActive(forSale);
    if (StandSign)
        StandSign->SetActive(bought || forSale);
    // The pad asks whatever its kind's next shelf costs now, which a purchase elsewhere in
    // the kind has just changed.
    if (forSale && pad_)
        pad_->ReSetUI();
}

void DisplayGoodsControl::Load(const nlohmann::json& v) {
    // The line, kind or counter it stands for: there are five lines and kinds, fewer counters.
    bh = engine::ReadWhole(v, "bh", bh, 0, 5);
}

void DisplayGoodsControl::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["displayGoodsCondition"] = ToString(displayGoodsCondition);
}

} // namespace game
