#pragma once

#include "engine/ui/UI.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace app {

// The engine's world is left-handed (+z forward, away from the viewer); GL's eye space is
// right-handed and looks down -z. Mirroring z is the one conversion between them, applied in
// the view matrix, so meshes, placements and the light stay in the engine's numbers.
glm::mat4 EngineToGl();

// From the engine's world into GL's eye space, for an eye at `position` turned by `rotation`
// (its scale plays no part).
glm::mat4 ViewMatrix(const glm::vec3& position, const glm::quat& rotation);

// Perspective with a vertical field of view in degrees; `aspect` is width over height.
glm::mat4 ProjectionMatrix(float fieldOfViewDegrees, float aspect, float nearClip, float farClip);

// Turns surface normals with an object: the inverse transpose of the placement, so that a
// stretched shape still lights along its true surface.
glm::mat3 NormalMatrix(const glm::mat4& model);

// Whether a placement mirrors its shape (a negative scale on an odd number of axes); a mirrored
// shape's triangles wind the other way round on screen.
bool Mirrors(const glm::mat4& model);

// A rectangle in canvas units as pixels, origin bottom left.
engine::UIRect CanvasToPixels(const engine::UIRect& canvas, float scaleFactor);

} // namespace app
