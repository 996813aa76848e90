#include "game/factory/FactoryMgr.h"

#include "game/core/ObjectPool.h"
#include "game/core/WorldRoot.h"

#include "engine/assets/Resources.h"

#include <nlohmann/json.hpp>

namespace game {

bool FactoryMgr::Init() {
    EnsureRoot(root, "FactoryF");
    return true;
}

void FactoryMgr::SetView() {
    if (factory && !factory->destroyed()) {
        factory->SetActive(true);
        return;
    }
    // The building is optional scenery for now: without its template nothing is shown.
    if (!engine::Resources::FileFor("Prefab/MainRoad/factory", ".json"))
        return;
    factory =
        ObjectPool::Instance().Get("MainRoad", "factory", EnsureRoot(root, "FactoryF"), false);
}

void FactoryMgr::Dump(nlohmann::json& out) const {
    out["root"] = root ? root->Path() : "";
    out["factoryShown"] = factory != nullptr && factory->activeInHierarchy();
}

} // namespace game
