#include "game/ui/MoveHint.h"

#include "game/core/LocalSave.h"
#include "game/currency/GoldLedger.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/GameObject.h"
#include "engine/prefs/PrefStore.h"

#include <nlohmann/json.hpp>

namespace game {

void MoveHint::Start() {
    // A player who has stored anything of play (a bought tree, a payment) has walked before; the
    // gold ledger opens its books on a fresh store before the first step, which says nothing,
    // and neither does the time of play stored with that first frame.
    shown_ = true;
    const auto ledgerKey = [](const std::string& key) {
        if (key == LocalSave::LastSeenKey)
            return true;
        for (const char* prefix : {GoldLedger::OPENING, GoldLedger::EARNED, GoldLedger::SPENT})
            if (key.rfind(prefix, 0) == 0)
                return true;
        return false;
    };
    for (const std::string& key : LocalSave::Store().Keys())
        if (!ledgerKey(key))
            shown_ = false;
    gameObject()->SetActive(shown_);
}

void MoveHint::Update() {
    if (shown_ && PlayerMgr::Instance().playerMoveCondition == PlayerMoveCondition::Move) {
        shown_ = false;
        gameObject()->SetActive(false);
    }
}

void MoveHint::Dump(nlohmann::json& out) const {
    out["shown"] = shown_;
}

} // namespace game
