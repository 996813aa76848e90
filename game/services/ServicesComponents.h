#pragma once

namespace game {

// Makes the services area's components known to the template loader by their type names.
void RegisterServicesComponents();

} // namespace game
