#include "app/render/RenderMath.h"

#include <glm/gtc/matrix_transform.hpp>

namespace app {

glm::mat4 EngineToGl() {
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
}

glm::mat4 ViewMatrix(const glm::vec3& position, const glm::quat& rotation) {
    const glm::mat4 eye = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
    // The eye looks along its own +z in the engine; mirrored, that is GL's -z.
    return EngineToGl() * glm::inverse(eye);
}

glm::mat4 ProjectionMatrix(float fieldOfViewDegrees, float aspect, float nearClip, float farClip) {
    return glm::perspective(glm::radians(fieldOfViewDegrees), aspect, nearClip, farClip);
}

glm::mat3 NormalMatrix(const glm::mat4& model) {
    // The cofactor matrix is the inverse transpose times the determinant: the same directions,
    // and still defined for a shape squashed flat on one axis (a plane scaled to zero height
    // keeps facing up). Normals are normalised in the shader, so only the sign needs mending.
    const glm::mat3 m(model);
    const glm::mat3 cofactor(glm::cross(m[1], m[2]), glm::cross(m[2], m[0]),
                             glm::cross(m[0], m[1]));
    return glm::determinant(m) < 0.0f ? -cofactor : cofactor;
}

bool Mirrors(const glm::mat4& model) {
    return glm::determinant(glm::mat3(model)) < 0.0f;
}

engine::UIRect CanvasToPixels(const engine::UIRect& canvas, float scaleFactor) {
    return {canvas.min * scaleFactor, canvas.max * scaleFactor};
}

} // namespace app
