/*
 * Collects the shelves under the numbered groups and derives each one's condition from the bought
 * counts in MarketMgr. Start builds the lists and draws once; MarketMgr::ChangeChocolateNum calls
 * SetView again after updating a count.
 */
#include "game/market/MarketControl.h"

#include "game/market/DisplayGoodsControl.h"
#include "game/market/MarketMgr.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

#include <string>

namespace game {

void MarketControl::Start() {
    // InitMarket appends, so the lists must be empty before it runs or shelves would be listed
    // twice.
    for (auto& list : Chocolate)
        list.clear();
    InitMarket();
}

void MarketControl::InitMarket() {
    for (int k = 1; k <= MarketMgr::KindCount; ++k) {
        // Groups are found by name: "3" fills Chocolate[2]. A kind without a group keeps an empty
        // list.
        engine::GameObject* group = gameObject()->Find(std::to_string(k));
        if (!group)
            continue;
        auto& list = Chocolate[static_cast<size_t>(k - 1)];
        for (auto& shelf : group->children())
            if (auto* control = shelf->GetComponent<DisplayGoodsControl>())
                list.push_back(control);
        for (DisplayGoodsControl* control : list)
            control->bh = k;
    }
    // The shelves may start before or after this: drawing them here as well means a bought
    // shelf never stays hidden after a restart, whichever starts first.
    SetView();
}

void MarketControl::SetView() {
    const auto& counts = MarketMgr::Instance().chocolateNum();
    for (size_t k = 0; k < Chocolate.size(); ++k) {
        const int n = counts[k];
        for (size_t j = 0; j < Chocolate[k].size(); ++j) {
            const int index = static_cast<int>(j);
            DisplayGoodsControl* shelf = Chocolate[k][j];
            // A count of 2 gives shelves 0 and 1 UnLock, shelf 2 Lock and the rest None. A closed
            // kind has -1, which no index equals, so all its shelves are None.
            shelf->displayGoodsCondition = index < n    ? DisplayGoodsCondition::UnLock
                                           : index == n ? DisplayGoodsCondition::Lock
                                                        : DisplayGoodsCondition::None;
            shelf->SetView();
        }
    }
}

void MarketControl::Dump(nlohmann::json& out) const {
    nlohmann::json kinds = nlohmann::json::array();
    for (const auto& list : Chocolate)
        kinds.push_back(list.size());
    out["shelves"] = kinds;
}

} // namespace game
