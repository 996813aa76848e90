#pragma once

#include <glm/glm.hpp>

namespace engine {
class DesktopAdsSdk;
}

namespace app {

class Renderer;

// What the desktop advert stand-in would show, drawn over the game in demo mode: the full-screen
// advert as a labelled placeholder that a tap closes, and the banner as a strip at the bottom.
void DrawAdverts(Renderer& renderer, const engine::DesktopAdsSdk& ads, const glm::ivec2& screen);

} // namespace app
