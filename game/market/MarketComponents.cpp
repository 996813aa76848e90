#include "game/market/MarketComponents.h"

#include "engine/assets/ComponentRegistry.h"

namespace game {

// The market's shelves, customers and counters register here as they are built.
void RegisterMarketComponents() {}

} // namespace game
