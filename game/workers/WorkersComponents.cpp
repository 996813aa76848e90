/*
 * Enters four component classes in the engine's registry, each under a string equal to its class
 * name; the string is the lookup key, so it must keep matching the templates.
 */
#include "game/workers/WorkersComponents.h"

#include "game/workers/AttrackControl_Farmer.h"
#include "game/workers/FarmerControl.h"
#include "game/workers/PorterControl.h"
#include "game/workers/SellerControl.h"

#include "engine/assets/ComponentRegistry.h"

namespace game {

void RegisterWorkersComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<FarmerControl>("FarmerControl", {});
    ComponentRegistry::Register<AttrackControl_Farmer>("AttrackControl_Farmer", {});
    ComponentRegistry::Register<PorterControl>("PorterControl", {});
    ComponentRegistry::Register<SellerControl>("SellerControl", {});
}

} // namespace game
