/*
 * Prepares what the game needs from the engine before it can run: component types registered by
 * name, a folder to read assets from, and the main scene built from its template. The three
 * functions share no state here, and a missing scene is reported through the return value and the
 * log.
 */
#include "game/core/GameBoot.h"

#include "game/core/Launch.h"
#include "game/factory/AutoRecycleObj.h"
#include "game/factory/ChocolateEndControl.h"
#include "game/factory/RecycleFx.h"
#include "game/harvest/AttrackControl.h"
#include "game/harvest/AxeControl.h"
#include "game/harvest/BoxControl.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/PlayerControl.h"
#include "game/harvest/WoodBacketControl.h"
#include "game/services/AdsManager.h"
#include "game/ui/BattleWindow.h"
#include "game/ui/LoadingWindow.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/WindowInfo.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Template.h"
#include "engine/log/Log.h"

namespace game {

void RegisterGameComponents() {
    engine::RegisterEngineComponents();
    using engine::ComponentRegistry;
    // Each string is the class name letter for letter, the lower-case start of cocoaControl
    // included, so renaming a class here does not change the name it is registered under.
    ComponentRegistry::Register<Launch>("Launch");
    ComponentRegistry::Register<AdsManager>("AdsManager");
    ComponentRegistry::Register<UIRootTwoD>("UIRootTwoD");
    ComponentRegistry::Register<WindowInfo>("WindowInfo");
    ComponentRegistry::Register<BattleWindow>("BattleWindow");
    ComponentRegistry::Register<LoadingWindow>("LoadingWindow");
    ComponentRegistry::Register<PlayerControl>("PlayerControl");
    ComponentRegistry::Register<AttrackControl>("AttrackControl");
    ComponentRegistry::Register<AxeControl>("AxeControl");
    ComponentRegistry::Register<WoodBacketControl>("WoodBacketControl");
    ComponentRegistry::Register<cocoaControl>("cocoaControl");
    ComponentRegistry::Register<CocoaBaseTrigger>("CocoaBaseTrigger");
    ComponentRegistry::Register<BoxControl>("BoxControl");
    ComponentRegistry::Register<ChocolateEndControl>("ChocolateEndControl");
    ComponentRegistry::Register<RecycleFx>("RecycleFx");
    ComponentRegistry::Register<AutoRecycleObj>("AutoRecycleObj");
}

// Prefers an "assets" folder next to the program, so "/opt/game/run" looks for "/opt/game/assets".
// Otherwise the folder fixed at build time is returned, without a check that it exists.
std::filesystem::path DefaultAssetRoot(const std::filesystem::path& programPath) {
    std::error_code ec;
    const auto beside = programPath.parent_path() / "assets";
    // An empty program path would make `beside` a plain "assets" in the working directory, so it
    // goes straight to the fallback. With `ec` passed, a failed lookup counts as no folder instead
    // of throwing.
    if (!programPath.empty() && std::filesystem::is_directory(beside, ec))
        return beside;
    return BEANTOBAR_ASSET_DIR;
}

bool LoadMainScene() {
    const engine::Template* scene = engine::Templates::Load("Scene/Main");
    if (!scene) {
        engine::Log::Error("the scene \"Scene/Main\" is missing from the assets");
        return false;
    }
    engine::Templates::InstantiateScene(*scene);
    return true;
}

} // namespace game
