#include "game/ui/MoveHint.h"

#include "game/core/LocalSave.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/GameObject.h"
#include "engine/prefs/PrefStore.h"

#include <nlohmann/json.hpp>

namespace game {

void MoveHint::Start() {
    // A player who has stored anything (a bought tree, a payment) has walked before.
    shown_ = LocalSave::Store().size() == 0;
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
