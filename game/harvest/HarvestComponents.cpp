/*
 * Binds the type names used in templates to the harvest component classes, so it has to run before
 * a template naming one of them is loaded.
 */
#include "game/harvest/HarvestComponents.h"

#include "game/harvest/AttrackControl.h"
#include "game/harvest/AxeControl.h"
#include "game/harvest/BoxControl.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/PadLook.h"
#include "game/harvest/PlayerControl.h"
#include "game/harvest/WoodBacketControl.h"

#include "engine/assets/ComponentRegistry.h"

namespace game {

// The paths listed for cocoaControl are the ones cocoaControl::FindParts looks up, so a renamed
// node has to change in both places.
void RegisterHarvestComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<PlayerControl>(
        "PlayerControl", {}, {"AttrackPos", "BoxSum/woodBacket/*", "BoxSum/ChocolateSum"});
    ComponentRegistry::Register<AttrackControl>("AttrackControl", {});
    ComponentRegistry::Register<AxeControl>("AxeControl", {});
    ComponentRegistry::Register<WoodBacketControl>("WoodBacketControl", {}, {"cocoa"});
    // A tree finds its model as child 0, its sign and its crate's slots and sign by path.
    ComponentRegistry::Register<cocoaControl>(
        "cocoaControl", {}, {"*", "Unlock/num", "woodBacket/cocoa", "woodBacket/sign/num"});
    ComponentRegistry::Register<CocoaBaseTrigger>("CocoaBaseTrigger", {});
    ComponentRegistry::Register<BoxControl>("BoxControl", {});
    // Both names are keys that PadLook::Load reads from the template's values.
    ComponentRegistry::Register<PadLook>("PadLook", {"size", "priceOffset"});
}

} // namespace game
