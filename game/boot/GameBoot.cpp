/*
 * Supplies the pieces a start-up needs before the first frame: the component types, the list of
 * templates to read, the asset folder and the scene itself. The component types must be registered
 * before the scene is loaded, because templates name their components and the loader has to know
 * them. Loading the scene builds only its own objects; the rest of the world follows once Launch
 * starts.
 */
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

// The list is built on the first call and lives until the program ends, so the reference can be
// kept and read from another thread.
const std::vector<std::string>& TemplatesOfStartUp() {
    static const std::vector<std::string> paths = {
        "Scene/Main",
        "ui/Win_LoadingWindow",
        "Prefab/MainRoad/BG",
        "Prefab/MainRoad/floor",
        "Prefab/MainRoad/door",
        "Prefab/Player/Char",
        "Prefab/Player/camPos",
        "Prefab/MainRoad/garden",
        "Prefab/garden/cocoaBase",
        "Prefab/Factory/conveyor",
        "Prefab/MainRoad/factory",
        "Prefab/Market/commodity",
        "Prefab/Market/checkOut",
        "Prefab/Market/CustomerPos",
        "Prefab/MainRoad/Arrow",
        "Prefab/MainRoad/Hint",
        "Prefab/MainRoad/money",
        "Prefab/garden/cocoa",
        "Prefab/garden/woodBacket",
        "Prefab/Fx/TipBG",
        "Prefab/Fx/TipBG_Shelf",
        "Prefab/Fx/TipBG_Save",
        "Prefab/Fx/levelUp",
        "Prefab/Fx/levelUpFX",
        "Prefab/Fx/SleepFX",
        "Prefab/Fx/hitFX",
        "Prefab/ui/WindowClose",
        "Prefab/ui/WindowMask",
        "Prefab/Factory/Chocolate",
        "Prefab/Factory/FollowObj",
        "Prefab/Factory/ChocolateEnd",
        "Prefab/Market/customer",
        "Prefab/Market/incomeNum",
        "Prefab/garden/farmer",
        "Prefab/Factory/porter",
        "Prefab/Market/seller",
        "ui/Win_BattleWindow",
        "ui/Win_PauseWindow",
        "ui/Win_SettingsWindow",
    };
    return paths;
}

std::filesystem::path DefaultAssetRoot(const std::filesystem::path& programPath) {
    // The error_code overloads report a failure through ec instead of throwing, so a path that
    // can't be resolved leads to the fallback below.
    std::error_code ec;
    // Absolute, so every message names its file the same way whatever the working folder.
    const auto beside = std::filesystem::absolute(programPath.parent_path() / "assets", ec);
    // An empty program path would turn into plain "assets" and match a folder in the working
    // directory, so it is ruled out first. For "bin/game" the folder tried is "bin/assets", made
    // absolute.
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
