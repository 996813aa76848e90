#pragma once

namespace game {

// Makes the ui area's components known to the template loader by their type names.
void RegisterUiComponents();

} // namespace game
