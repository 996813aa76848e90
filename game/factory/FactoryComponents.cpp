/*
 * Ties the type names used in templates to the component classes of the factory area, in a single
 * function that also brings in the engine's spline components. The rest of the area finds its
 * parts with GetComponent on template objects, so the registration has to come before the factory
 * template is built. FactoryMgr::InitFactory, for one, gives up when the intake or a line comes
 * without its control component.
 */
#include "game/factory/FactoryComponents.h"

#include "game/factory/AniFactory0Unlock.h"
#include "game/factory/AniFactoryUnlock.h"
#include "game/factory/AutoRecycleObj.h"
#include "game/factory/ChocolateControl.h"
#include "game/factory/ChocolateDisplayControl.h"
#include "game/factory/ChocolateEndControl.h"
#include "game/factory/ContainersControl.h"
#include "game/factory/Corner0Control.h"
#include "game/factory/Corner1Control.h"
#include "game/factory/DisintegratorControl.h"
#include "game/factory/DisplayControl.h"
#include "game/factory/DisplayProductionTrigger.h"
#include "game/factory/DisplaySignTrigger.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryLockTrigger.h"
#include "game/factory/FactoryLockTriggerNormal.h"
#include "game/factory/FactoryUnLockTrigger.h"
#include "game/factory/MoldControl.h"
#include "game/factory/ProcessControl.h"
#include "game/factory/RecycleFx.h"
#include "game/factory/RoasterControl.h"
#include "game/factory/RoasterTrigger.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/spline/SplineComponents.h"

namespace game {

void RegisterFactoryComponents() {
    using engine::ComponentRegistry;
    // The belts are splines; the engine's path and follower are named in the templates.
    engine::RegisterSplineComponents();
    // The string is the key a template uses and is separate from the C++ type: renaming a class
    // leaves templates working only as long as its string stays the same.
    ComponentRegistry::Register<ChocolateEndControl>("ChocolateEndControl", {"bh"});
    ComponentRegistry::Register<RecycleFx>("RecycleFx", {"time"});
    ComponentRegistry::Register<AutoRecycleObj>("AutoRecycleObj", {"bh", "Time"});
    // These are the two keys FactoryControl::Load reads. A key added to Load belongs in this list
    // too, so that the two stay in step.
    ComponentRegistry::Register<FactoryControl>("FactoryControl", {"bh", "IsZero"});
    ComponentRegistry::Register<FactoryLockTrigger>("FactoryLockTrigger", {});
    ComponentRegistry::Register<FactoryLockTriggerNormal>("FactoryLockTriggerNormal", {});
    ComponentRegistry::Register<AniFactoryUnlock>("AniFactoryUnlock", {});
    ComponentRegistry::Register<AniFactory0Unlock>("AniFactory0Unlock", {});
    // No keys here: Factory0Control has no Load of its own and takes its state from the save and
    // the factory level in OnStart.
    ComponentRegistry::Register<Factory0Control>("Factory0Control", {});
    ComponentRegistry::Register<FactoryUnLockTrigger>("FactoryUnLockTrigger", {});
    ComponentRegistry::Register<ChocolateControl>("ChocolateControl", {});
    // The lower-case first letter is part of the name, here and for corner1Control, roasterControl
    // and disintegratorControl.
    ComponentRegistry::Register<corner0Control>("corner0Control", {});
    ComponentRegistry::Register<corner1Control>("corner1Control", {});
    ComponentRegistry::Register<ContainersControl>("ContainersControl", {});
    ComponentRegistry::Register<RoasterTrigger>("RoasterTrigger", {});
    ComponentRegistry::Register<roasterControl>("roasterControl", {});
    ComponentRegistry::Register<MoldControl>("MoldControl", {});
    ComponentRegistry::Register<ProcessControl>("ProcessControl", {});
    ComponentRegistry::Register<disintegratorControl>("disintegratorControl", {});
    // nowNum is also what FactoryMgr::FirstGetChocolate tests on the first line's display, so a
    // starting value affects that answer.
    ComponentRegistry::Register<DisplayControl>("DisplayControl", {"nowNum", "maxNum"});
    ComponentRegistry::Register<DisplayProductionTrigger>("DisplayProductionTrigger", {});
    ComponentRegistry::Register<DisplaySignTrigger>("DisplaySignTrigger", {});
    ComponentRegistry::Register<ChocolateDisplayControl>("ChocolateDisplayControl", {});
}

} // namespace game
