#include "engine/spline/SplineComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/spline/Spline.h"
#include "engine/spline/SplineFollower.h"

namespace engine {

void RegisterSplineComponents() {
    ComponentRegistry::Register<Spline>("Spline");
    ComponentRegistry::Register<SplineFollower>("SplineFollower");
}

} // namespace engine
