#include "game/factory/FactoryComponents.h"

#include "game/factory/AutoRecycleObj.h"
#include "game/factory/ChocolateEndControl.h"
#include "game/factory/RecycleFx.h"

#include "engine/assets/ComponentRegistry.h"

namespace game {

void RegisterFactoryComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<ChocolateEndControl>("ChocolateEndControl", {"bh"});
    ComponentRegistry::Register<RecycleFx>("RecycleFx", {"time"});
    ComponentRegistry::Register<AutoRecycleObj>("AutoRecycleObj", {"bh", "Time"});
}

} // namespace game
