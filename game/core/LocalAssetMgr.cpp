#include "game/core/LocalAssetMgr.h"

#include "engine/log/Log.h"

namespace game {

void LocalAssetMgr::Load_RefData(const std::string& name,
                                 const std::function<void(const engine::TextAsset*)>& callback) {
    const std::string path = "refdata/" + name;
    auto asset = engine::Resources::LoadText(path);
    if (!asset) engine::Log::Error("Failed Load_RefData from " + path);
    callback(asset ? &*asset : nullptr);
}

} // namespace game
