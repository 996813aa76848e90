#pragma once

#include <glm/vec3.hpp>

namespace game {

// The arc every thrown item flies along, from one holder to another.
class EMath {
public:
    // The point at progress t on the arc from start to end that rises `height` above the
    // straight line at its middle. The straight-line part stops at the ends; the lift does
    // not, so a t past 1 sinks below `end`.
    static glm::vec3 Parabola(glm::vec3 start, glm::vec3 end, float height, float t);
};

} // namespace game
