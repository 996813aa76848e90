/*
 * Puts a fixed folder prefix before the given name, loads the asset and logs the full path on a
 * miss. The template loaders share one helper and hand its null on, so their callers must test the
 * result.
 */
#include "game/core/LocalAssetMgr.h"

#include "engine/log/Log.h"

namespace game {

namespace {
const engine::Template* LoadTemplate(const std::string& path, const char* missingMessage) {
    const engine::Template* t = engine::Templates::Load(path);
    if (!t)
        engine::Log::Error(missingMessage + path);
    return t;
}
} // namespace

const engine::Template* LocalAssetMgr::Load_Prefab(const std::string& name) {
    return LoadTemplate("Prefab/" + name, "Failed Load_UIPrefab from ");
}

const engine::Template* LocalAssetMgr::Load_UIPrefab(const std::string& name) {
    return LoadTemplate("Prefab/ui/" + name, "Failed Load_UIPrefab from ");
}

const engine::Template* LocalAssetMgr::Load_UI(const std::string& name) {
    return LoadTemplate("ui/Win_" + name, "Failed UIPrb_Local from ");
}

void LocalAssetMgr::Load_RefData(const std::string& name,
                                 const std::function<void(const engine::TextAsset*)>& callback) {
    const std::string path = "refdata/" + name;
    auto asset = engine::Resources::LoadText(path);
    if (!asset)
        engine::Log::Error("Failed Load_RefData from " + path);
    // Runs before Load_RefData returns, on a miss too, with null. The pointer refers to what the
    // local `asset` holds, so a callback that needs the text later should copy it.
    callback(asset ? &*asset : nullptr);
}

} // namespace game
