#include "game/factory/FactoryComponents.h"

#include "game/factory/AutoRecycleObj.h"
#include "game/factory/ChocolateEndControl.h"
#include "game/factory/RecycleFx.h"

#include "engine/assets/ComponentRegistry.h"

namespace game {

void RegisterFactoryComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<ChocolateEndControl>("ChocolateEndControl");
    ComponentRegistry::Register<RecycleFx>("RecycleFx");
    ComponentRegistry::Register<AutoRecycleObj>("AutoRecycleObj");
}

} // namespace game
