#include "game/factory/ChocolateDisplayControl.h"

#include "game/factory/LineNumber.h"

#include <nlohmann/json.hpp>

namespace game {

void ChocolateDisplayControl::Start() {
    // slot -> "production" -> pickup -> "productionDisplay" -> "UnlockMachine" -> line
    nowbh = 2 * LineNumber::FromAncestor(gameObject(), 5) + 1;
    condition.clear();
    for (auto& look : gameObject()->children()) {
        condition.push_back(look.get());
        look->SetActive(false);
    }
    if (nowbh >= 0 && nowbh < static_cast<int>(condition.size()))
        condition[static_cast<size_t>(nowbh)]->SetActive(true);
}

void ChocolateDisplayControl::Dump(nlohmann::json& out) const {
    out["nowbh"] = nowbh;
}

} // namespace game
