#include "game/world/ArrowMgr.h"

#include <nlohmann/json.hpp>

namespace game {

bool ArrowMgr::Init() {
    root = engine::GameObject::Create("ArrowF"); // always a fresh root
    return true;
}

void ArrowMgr::Dump(nlohmann::json& out) const {
    out["root"] = root ? root->Path() : "";
}

} // namespace game
