#include "game/market/CustomerMgr.h"

#include <nlohmann/json.hpp>

namespace game {

void CustomerMgr::Dump(nlohmann::json& out) const {
    out = nlohmann::json::object();
}

} // namespace game
