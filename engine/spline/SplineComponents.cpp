/*
 * Registers the two spline components under the names their TypeName returns, each with the JSON
 * keys it loads.
 */
#include "engine/spline/SplineComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/spline/Spline.h"
#include "engine/spline/SplineFollower.h"

namespace engine {

void RegisterSplineComponents() {
    ComponentRegistry::Register<Spline>("Spline", {"kind", "points"});
    ComponentRegistry::Register<SplineFollower>("SplineFollower", {"followSpeed", "loop"});
}

} // namespace engine
