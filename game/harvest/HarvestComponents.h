#pragma once

namespace game {

// Makes the harvest area's components known to the template loader by their type names.
void RegisterHarvestComponents();

} // namespace game
