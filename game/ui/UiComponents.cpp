#include "game/ui/UiComponents.h"

#include "game/ui/BattleWindow.h"
#include "game/ui/LoadingWindow.h"
#include "game/ui/MoveHint.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/WindowInfo.h"

#include "engine/assets/ComponentRegistry.h"

namespace game {

void RegisterUiComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<UIRootTwoD>("UIRootTwoD");
    ComponentRegistry::Register<WindowInfo>("WindowInfo");
    ComponentRegistry::Register<BattleWindow>("BattleWindow");
    ComponentRegistry::Register<LoadingWindow>("LoadingWindow");
    ComponentRegistry::Register<MoveHint>("MoveHint");
}

} // namespace game
