/*
 * Registers AdsManager under the string name by which the component registry can find it.
 */
#include "game/services/ServicesComponents.h"

#include "game/services/AdsManager.h"

#include "engine/assets/ComponentRegistry.h"

namespace game {

void RegisterServicesComponents() {
    engine::ComponentRegistry::Register<AdsManager>("AdsManager", {});
}

} // namespace game
