#pragma once

namespace game {

// Registers the workers' components by their template type names.
void RegisterWorkersComponents();

} // namespace game
