#include "game/world/ArrowMgr.h"

#include "game/core/LocalSave.h"

#include <nlohmann/json.hpp>

namespace game {

bool ArrowMgr::Init() {
    root = engine::GameObject::Create("ArrowF"); // always a fresh root
    m_endnow = LocalSave::GetBool(ENDNOW, false);
    return true;
}

void ArrowMgr::Dump(nlohmann::json& out) const {
    out["root"] = root ? root->Path() : "";
    out["endnow"] = m_endnow;
}

} // namespace game
