#pragma once

namespace game {

// Makes the market area's components known to the template loader by their type names.
void RegisterMarketComponents();

} // namespace game
