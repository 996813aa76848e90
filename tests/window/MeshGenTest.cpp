/*
 * Checks the generated meshes by their geometry instead of comparing them with stored vertices.
 * Each shape is built at each detail level and tested for its counts, its extent and the way its
 * triangles and normals face, with the expected counts worked out from the same Tessellation
 * values the detail level gives. Separate tests cover how detail falls with apparent size, the
 * capsule's roundness once scaled, and the fading disc.
 */
#include "app/render/MeshGen.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace {

using app::Detail;
using app::GenerateMesh;
using app::MeshData;
using app::Tessellation;
using Mesh = engine::MeshRenderer::Mesh;

// Becomes part of the test names, which must be unique and made of letters, digits or underscores.
const char* DetailName(Detail d) {
    return d == Detail::Fine ? "Fine" : d == Detail::Medium ? "Medium" : "Coarse";
}

struct MeshCase {
    Mesh mesh;
    Detail detail;
    size_t vertices;
    size_t triangles;
};

void PrintTo(const MeshCase& c, std::ostream* os) {
    *os << engine::MeshRenderer::ToString(c.mesh) << DetailName(c.detail);
}

// Closed shapes drawn with back faces culled: every triangle must face out of the shape, or it
// disappears from the front and shows from inside.
class MeshShapes : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshShapes, HasTheTessellatedVertexAndTriangleCounts) {
    const MeshData m = GenerateMesh(GetParam().mesh, GetParam().detail);
    EXPECT_EQ(m.vertices.size(), GetParam().vertices);
    EXPECT_EQ(m.indices.size(), GetParam().triangles * 3);
    // An index past the last vertex would make the other tests read outside the array, so this
    // stops at the first one.
    for (uint16_t i : m.indices)
        ASSERT_LT(i, m.vertices.size());
}

TEST_P(MeshShapes, FillsTheUnitCubeExactly) {
    const MeshData m = GenerateMesh(GetParam().mesh, GetParam().detail);
    // Starts inside out, so the first vertex sets both bounds.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    const bool flat = GetParam().mesh == Mesh::Plane;
    EXPECT_NEAR(lo.x, -0.5f, 1e-5f);
    EXPECT_NEAR(hi.x, 0.5f, 1e-5f);
    EXPECT_NEAR(lo.z, -0.5f, 1e-5f);
    EXPECT_NEAR(hi.z, 0.5f, 1e-5f);
    EXPECT_NEAR(lo.y, flat ? 0.0f : -0.5f, 1e-5f);
    EXPECT_NEAR(hi.y, flat ? 0.0f : 0.5f, 1e-5f);
}

TEST_P(MeshShapes, EveryTriangleAndNormalFacesOutward) {
    const MeshData m = GenerateMesh(GetParam().mesh, GetParam().detail);
    // All the shapes are convex around the origin; the plane faces up.
    const bool flat = GetParam().mesh == Mesh::Plane;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const glm::vec3 a = m.vertices[m.indices[t]].position;
        const glm::vec3 b = m.vertices[m.indices[t + 1]].position;
        const glm::vec3 c = m.vertices[m.indices[t + 2]].position;
        // The cross product's direction follows the corner order, so swapping two corners flips it
        // and fails the test below.
        const glm::vec3 n = glm::cross(b - a, c - a);
        // A triangle without area has no direction, and the facing check would mean nothing.
        ASSERT_GT(glm::length(n), 1e-7f) << "triangle " << t / 3 << " has no area";
        // For a convex shape around the origin, the direction from the origin to the triangle's
        // middle points outward.
        const glm::vec3 out = flat ? glm::vec3(0, 1, 0) : (a + b + c) / 3.0f;
        EXPECT_GT(glm::dot(n, out), 0.0f) << "triangle " << t / 3 << " faces inward";
    }
    for (const auto& v : m.vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        const glm::vec3 out = flat ? glm::vec3(0, 1, 0) : v.position;
        EXPECT_GT(glm::dot(v.normal, out), 0.0f);
    }
    // The plane has no inside to hide, so it alone is drawn from both sides.
    EXPECT_EQ(m.twoSided, flat);
}

// Counts follow from the cut: rings of corners one more than the segments (the seam is doubled),
// one triangle a segment at a pole, discs of a centre and a rim at the flat ends.
std::vector<MeshCase> AllCases() {
    std::vector<MeshCase> cases;
    for (Detail d : {Detail::Fine, Detail::Medium, Detail::Coarse}) {
        const Tessellation t = Tessellation::For(d);
        const size_t s = static_cast<size_t>(t.segments);
        const size_t rings = static_cast<size_t>(t.sphereRings);
        const size_t caps = static_cast<size_t>(t.capRings);
        // Each of the six faces has its own four corners, since a shared corner could not hold
        // three different normals.
        cases.push_back({Mesh::Box, d, 24, 12});
        cases.push_back({Mesh::Plane, d, 4, 2});
        // With 8 segments and 4 rings this gives 5 * 9 = 45 vertices and 2 * 8 + 2 * 8 * 2 = 48
        // triangles: a fan at each pole and two bands of quads between.
        cases.push_back({Mesh::Sphere, d, (rings + 1) * (s + 1), 2 * s + (rings - 2) * s * 2});
        // The wall has two rings of s + 1, and each end has a centre and its own rim, because wall
        // and end need different normals there.
        cases.push_back({Mesh::Cylinder, d, 2 * (s + 1) + 2 * (s + 2), 2 * s + 2 * s});
        // The tip is repeated once per segment, so each side triangle can have its own normal at
        // the top.
        cases.push_back({Mesh::Cone, d, (s + 1) + s + (s + 2), s + s});
        // With 8 segments and 2 cap rings this gives 6 * 9 = 54 vertices and 16 + 3 * 16 = 64
        // triangles.
        cases.push_back(
            {Mesh::Capsule, d, (2 * caps + 2) * (s + 1), 2 * s + (2 * caps - 1) * s * 2});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllMeshes, MeshShapes, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) {
                             return std::string(engine::MeshRenderer::ToString(info.param.mesh)) +
                                    DetailName(info.param.detail);
                         });

TEST(MeshDetail, RoundShapesHaveFewerTrianglesTheSmallerTheyLook) {
    // Box and plane are left out because their counts are the same at every detail.
    for (Mesh m : {Mesh::Sphere, Mesh::Cylinder, Mesh::Cone, Mesh::Capsule}) {
        const size_t fine = GenerateMesh(m, Detail::Fine).indices.size();
        const size_t medium = GenerateMesh(m, Detail::Medium).indices.size();
        EXPECT_LT(medium, fine) << engine::MeshRenderer::ToString(m);
        EXPECT_LT(GenerateMesh(m, Detail::Coarse).indices.size(), medium);
    }
    EXPECT_EQ(app::DetailForRadius(300), Detail::Fine);
    // Both sides of each switch are tried: 40 is the smallest radius here still drawn fine, and 14
    // the smallest still medium.
    EXPECT_EQ(app::DetailForRadius(40), Detail::Fine);
    EXPECT_EQ(app::DetailForRadius(39), Detail::Medium);
    EXPECT_EQ(app::DetailForRadius(14), Detail::Medium);
    EXPECT_EQ(app::DetailForRadius(13), Detail::Coarse);
}

TEST(CapsuleMesh, ScaledTwiceAsTallAsWideHasRoundEnds) {
    const MeshData m = GenerateMesh(Mesh::Capsule);
    int onEnds = 0;
    for (const auto& v : m.vertices) {
        // The mesh fills a unit cube, so its ends are squashed until the height is doubled. They
        // then become half balls of radius 0.5 around y = 0.5 and y = -0.5.
        const glm::vec3 p = v.position * glm::vec3(1, 2, 1);
        if (std::abs(p.y) <= 0.5f + 1e-5f) {
            // The straight middle keeps its half-width.
            EXPECT_NEAR(glm::length(glm::vec2(p.x, p.z)), 0.5f, 1e-5f);
            continue;
        }
        const glm::vec3 centre(0, p.y > 0 ? 0.5f : -0.5f, 0);
        EXPECT_NEAR(glm::length(p - centre), 0.5f, 1e-5f);
        ++onEnds;
    }
    // Without a vertex beyond the straight middle, the roundness check would pass without having
    // run.
    EXPECT_GT(onEnds, 0);
}

TEST(SoftDiscMesh, FacesUpAndFadesFromFullInTheMiddleToNothingAtTheRim) {
    const MeshData m = app::GenerateSoftDisc();
    ASSERT_FALSE(m.indices.empty());
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const glm::vec3& a = m.vertices[m.indices[i]].position;
        const glm::vec3& b = m.vertices[m.indices[i + 1]].position;
        const glm::vec3& c = m.vertices[m.indices[i + 2]].position;
        EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f) << "triangle " << i / 3 << " faces down";
    }
    // The fade never rises outwards, is whole at the middle and gone at the diameter of 1.
    float previousRadius = -1.0f, previousFade = 2.0f;
    for (const auto& v : m.vertices) {
        const float r = glm::length(glm::vec2(v.position.x, v.position.z));
        EXPECT_FLOAT_EQ(v.position.y, 0.0f);
        EXPECT_LE(r, 0.5f + 1e-6f);
        // Vertices at about the same radius are skipped, so fades are compared from one ring to
        // the next. The starting values, -1 and 2, let the first vertex through.
        if (r > previousRadius + 1e-4f) {
            EXPECT_LE(v.fade, previousFade);
            previousRadius = r;
            previousFade = v.fade;
        }
    }
    // Relies on the vertex order: the middle comes first and a rim vertex last.
    EXPECT_FLOAT_EQ(m.vertices.front().fade, 1.0f);
    EXPECT_FLOAT_EQ(m.vertices.back().fade, 0.0f);
}

} // namespace
