#include "game/boot/GameBoot.h"

#include "game/boot/Launch.h"
#include "game/factory/FactoryComponents.h"
#include "game/harvest/HarvestComponents.h"
#include "game/market/MarketComponents.h"
#include "game/services/ServicesComponents.h"
#include "game/ui/UiComponents.h"
#include "game/workers/WorkersComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Template.h"
#include "engine/log/Log.h"

namespace game {

void RegisterGameComponents() {
    engine::RegisterEngineComponents();
    engine::ComponentRegistry::Register<Launch>("Launch", {});
    RegisterServicesComponents();
    RegisterUiComponents();
    RegisterHarvestComponents();
    RegisterFactoryComponents();
    RegisterMarketComponents();
    RegisterWorkersComponents();
}

std::filesystem::path DefaultAssetRoot(const std::filesystem::path& programPath) {
    std::error_code ec;
    // Absolute, so every message names its file the same way whatever the working folder.
    const auto beside = std::filesystem::absolute(programPath.parent_path() / "assets", ec);
    if (!programPath.empty() && !ec && std::filesystem::is_directory(beside, ec))
        return beside;
    return BEANTOBAR_ASSET_DIR;
}

bool LoadMainScene() {
    const engine::Template* scene = engine::Templates::Load("Scene/Main");
    if (!scene) {
        engine::Log::Error("the scene \"Scene/Main\" is missing or broken");
        return false;
    }
    engine::Templates::InstantiateScene(*scene);
    return true;
}

} // namespace game
