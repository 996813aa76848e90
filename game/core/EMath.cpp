/*
 * Finds a point on a throw by adding a parabolic lift in y to a clamped straight line.
 */
#include "game/core/EMath.h"

#include <algorithm>

namespace game {

glm::vec3 EMath::Parabola(glm::vec3 start, glm::vec3 end, float height, float t) {
    const float c = std::clamp(t, 0.0f, 1.0f);
    glm::vec3 point = start + (end - start) * c;
    // Uses the unclamped t: with height 2 the lift is 2 at t 0.5, 0 at t 1 and -0.88 at t 1.1.
    point.y += 4.0f * height * (t - t * t);
    return point;
}

} // namespace game
