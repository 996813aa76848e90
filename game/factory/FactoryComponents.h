#pragma once

namespace game {

// Makes the factory area's components known to the template loader by their type names.
void RegisterFactoryComponents();

} // namespace game
