#pragma once

namespace engine {

// Makes the engine's own component types known to templates by name.
void RegisterEngineComponents();

} // namespace engine
