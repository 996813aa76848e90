#pragma once

namespace engine {

// Makes the spline path and its follower known to templates by their type names.
void RegisterSplineComponents();

} // namespace engine
