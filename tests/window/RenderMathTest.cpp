#include "app/render/RenderMath.h"
#include "app/render/MeshGen.h"

#include "engine/core/Transform.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <ostream>
#include <string>

namespace {

using app::ProjectionMatrix;
using app::ViewMatrix;

glm::vec4 Clip(const glm::vec3& eyePos, const glm::vec3& eyeEuler, const glm::vec3& world) {
    const glm::mat4 vp = ProjectionMatrix(60.0f, 1.0f, 0.3f, 100.0f) *
                         ViewMatrix(eyePos, engine::Transform::EulerToQuat(eyeEuler));
    return vp * glm::vec4(world, 1.0f);
}

struct ViewCase {
    std::string name;
    glm::vec3 eyeEuler;
    glm::vec3 ahead; // a point straight in front of the eye at the origin
    glm::vec3 right; // a point in front and to the eye's right
    glm::vec3 up;    // a point in front and above
};

void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.name;
}

// The engine's frame is left-handed: whatever the eye faces, its right must come out on the
// right of the screen and its up at the top. A wrong flip mirrors the whole world.
class EyeFrame : public ::testing::TestWithParam<ViewCase> {};

TEST_P(EyeFrame, AheadIsCentredRightIsRightAndUpIsUp) {
    const ViewCase& c = GetParam();
    const glm::vec4 ahead = Clip({0, 0, 0}, c.eyeEuler, c.ahead);
    ASSERT_GT(ahead.w, 0.0f);
    EXPECT_NEAR(ahead.x / ahead.w, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.y / ahead.w, 0.0f, 1e-4f);
    EXPECT_GT(ahead.z / ahead.w, -1.0f);
    EXPECT_LT(ahead.z / ahead.w, 1.0f);

    const glm::vec4 right = Clip({0, 0, 0}, c.eyeEuler, c.right);
    EXPECT_GT(right.x / right.w, 0.1f);
    EXPECT_NEAR(right.y / right.w, 0.0f, 1e-4f);

    const glm::vec4 up = Clip({0, 0, 0}, c.eyeEuler, c.up);
    EXPECT_GT(up.y / up.w, 0.1f);
    EXPECT_NEAR(up.x / up.w, 0.0f, 1e-4f);

    // Behind the eye is behind it.
    EXPECT_LT(Clip({0, 0, 0}, c.eyeEuler, -c.ahead).w, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Headings, EyeFrame,
    ::testing::Values(
        ViewCase{"Forward", {0, 0, 0}, {0, 0, 5}, {1, 0, 5}, {0, 1, 5}},
        // A positive yaw turns clockwise seen from above: facing +x, the right hand is -z.
        ViewCase{"YawedClockwise", {0, 90, 0}, {5, 0, 0}, {5, 0, -1}, {5, 1, 0}},
        ViewCase{"TurnedAround", {0, 180, 0}, {0, 0, -5}, {-1, 0, -5}, {0, 1, -5}},
        // Pitched down to the ground: the top of the screen is forward.
        ViewCase{"LookingDown", {90, 0, 0}, {0, -5, 0}, {1, -5, 0}, {0, -5, 1}}),
    [](const auto& info) { return info.param.name; });

TEST(EyeFrame, TheEyeStandsWhereItsObjectIs) {
    const glm::vec4 c = Clip({10, 2, -3}, {0, 0, 0}, {10, 2, 7});
    EXPECT_NEAR(c.x / c.w, 0.0f, 1e-4f);
    EXPECT_NEAR(c.y / c.w, 0.0f, 1e-4f);
}

// The signed area of a triangle on screen: negative is clockwise.
float ScreenArea(const glm::mat4& mvp, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    const auto ndc = [&](const glm::vec3& p) {
        const glm::vec4 q = mvp * glm::vec4(p, 1.0f);
        return glm::vec2(q) / q.w;
    };
    const glm::vec2 pa = ndc(a), pb = ndc(b), pc = ndc(c);
    return (pb.x - pa.x) * (pc.y - pa.y) - (pc.x - pa.x) * (pb.y - pa.y);
}

// The renderer culls with clockwise as the front; a face towards the eye must come out clockwise
// and a mirrored shape's the other way round, as Mirrors() tells the renderer.
TEST(Winding, FacesTowardTheEyeTurnClockwiseUnlessTheShapeIsMirrored) {
    const app::MeshData box = app::GenerateMesh(engine::MeshRenderer::Mesh::Box);
    const glm::mat4 vp = ProjectionMatrix(60.0f, 1.0f, 0.3f, 100.0f) *
                         ViewMatrix({0, 0, -5}, engine::Transform::EulerToQuat({0, 0, 0}));
    for (const bool mirrored : {false, true}) {
        const glm::mat4 model = glm::scale(glm::mat4(1.0f), {mirrored ? -1.0f : 1.0f, 1.0f, 1.0f});
        EXPECT_EQ(app::Mirrors(model), mirrored);
        int seen = 0;
        for (size_t t = 0; t < box.indices.size(); t += 3) {
            const auto& a = box.vertices[box.indices[t]];
            if (a.normal != glm::vec3(0, 0, -1)) // the face towards the eye
                continue;
            const float area =
                ScreenArea(vp * model, a.position, box.vertices[box.indices[t + 1]].position,
                           box.vertices[box.indices[t + 2]].position);
            EXPECT_EQ(area < 0.0f, !mirrored);
            ++seen;
        }
        EXPECT_EQ(seen, 2);
    }
}

// A normal turned with the shape must stay square to the turned surface.
TEST(NormalMatrix, KeepsNormalsSquareToStretchedTurnedAndMirroredSurfaces) {
    const glm::vec3 a(0, 0, 0), b(1, 0, 0.3f), c(0, 1, 0.5f);
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    const glm::mat4 turn = glm::mat4_cast(engine::Transform::EulerToQuat({20, 35, -10}));
    const glm::mat4 models[] = {
        glm::scale(turn, {3, 0.5f, 1}),
        turn * glm::scale(glm::mat4(1.0f), {1, 2, 4}) *
            glm::mat4_cast(engine::Transform::EulerToQuat({0, 45, 0})),
        glm::scale(turn, {-2, 1, 1}),
    };
    for (const glm::mat4& m : models) {
        const auto at = [&](const glm::vec3& p) { return glm::vec3(m * glm::vec4(p, 1)); };
        glm::vec3 expected = glm::normalize(glm::cross(at(b) - at(a), at(c) - at(a)));
        if (app::Mirrors(m))
            expected = -expected; // a mirror swaps the corners' turn, not the outside
        const glm::vec3 got = glm::normalize(app::NormalMatrix(m) * n);
        EXPECT_NEAR(glm::dot(got, expected), 1.0f, 1e-4f);
    }
}

TEST(NormalMatrix, AFloorFlattenedToNoHeightStillFacesUp) {
    const glm::mat4 m = glm::scale(glm::mat4(1.0f), {10, 0, 10});
    const glm::vec3 got = app::NormalMatrix(m) * glm::vec3(0, 1, 0);
    ASSERT_GT(glm::length(got), 0.0f);
    EXPECT_NEAR(glm::normalize(got).y, 1.0f, 1e-5f);
}

TEST(CanvasToPixels, ScalesCanvasUnitsByTheScreensFactor) {
    const engine::UIRect r = app::CanvasToPixels({{100, 200}, {300, 400}}, 0.5f);
    EXPECT_EQ(r.min, glm::vec2(50, 100));
    EXPECT_EQ(r.max, glm::vec2(150, 200));
}

} // namespace
