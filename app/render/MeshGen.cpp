#include "app/render/MeshGen.h"

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <vector>

namespace app {

namespace {

using Mesh = engine::MeshRenderer::Mesh;

class Builder {
public:
    Builder(MeshData& out, Tessellation t) : t(t), out_(out) {}

    const Tessellation t;

    uint16_t Vertex(const glm::vec3& p, const glm::vec3& n, float fade = 1.0f) {
        out_.vertices.push_back({p, glm::normalize(n), fade});
        return static_cast<uint16_t>(out_.vertices.size() - 1);
    }
    // Adds the triangle facing the way `outward` points, whatever order the corners came in.
    void Triangle(uint16_t a, uint16_t b, uint16_t c, const glm::vec3& outward) {
        const glm::vec3& pa = out_.vertices[a].position;
        const glm::vec3 n =
            glm::cross(out_.vertices[b].position - pa, out_.vertices[c].position - pa);
        if (glm::dot(n, outward) < 0.0f)
            std::swap(b, c);
        out_.indices.insert(out_.indices.end(), {a, b, c});
    }
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, const glm::vec3& outward) {
        Triangle(a, b, c, outward);
        Triangle(a, c, d, outward);
    }
    const MeshVertex& at(uint16_t i) const { return out_.vertices[i]; }

private:
    MeshData& out_;
};

glm::vec3 Around(float angle, float radius, float y) {
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

float SegmentAngle(const Builder& b, int s) {
    return glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(b.t.segments);
}

void BuildBox(Builder& b) {
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            const glm::vec3 n = axes[axis] * sign;
            const glm::vec3 u = axes[(axis + 1) % 3] * 0.5f;
            const glm::vec3 v = axes[(axis + 2) % 3] * 0.5f;
            const glm::vec3 c = n * 0.5f;
            b.Quad(b.Vertex(c - u - v, n), b.Vertex(c + u - v, n), b.Vertex(c + u + v, n),
                   b.Vertex(c - u + v, n), n);
        }
    }
}

void BuildPlane(Builder& b) {
    const glm::vec3 up{0, 1, 0};
    b.Quad(b.Vertex({-0.5f, 0, -0.5f}, up), b.Vertex({0.5f, 0, -0.5f}, up),
           b.Vertex({0.5f, 0, 0.5f}, up), b.Vertex({-0.5f, 0, 0.5f}, up), up);
}

// A flat disc at height y facing `facing` (+1 up, -1 down).
void BuildDisc(Builder& b, float y, float facing) {
    const glm::vec3 n{0, facing, 0};
    const uint16_t centre = b.Vertex({0, y, 0}, n);
    uint16_t previous = 0;
    for (int s = 0; s <= b.t.segments; ++s) {
        const uint16_t rim = b.Vertex(Around(SegmentAngle(b, s), 0.5f, y), n);
        if (s > 0)
            b.Triangle(centre, previous, rim, n);
        previous = rim;
    }
}

void BuildCylinder(Builder& b) {
    uint16_t prevLow = 0, prevHigh = 0;
    for (int s = 0; s <= b.t.segments; ++s) {
        const float a = SegmentAngle(b, s);
        const glm::vec3 n = Around(a, 1.0f, 0.0f);
        const uint16_t low = b.Vertex(Around(a, 0.5f, -0.5f), n);
        const uint16_t high = b.Vertex(Around(a, 0.5f, 0.5f), n);
        if (s > 0)
            b.Quad(prevLow, low, high, prevHigh, Around(a - 0.5f * SegmentAngle(b, 1), 1.0f, 0.0f));
        prevLow = low;
        prevHigh = high;
    }
    BuildDisc(b, 0.5f, 1.0f);
    BuildDisc(b, -0.5f, -1.0f);
}

void BuildCone(Builder& b) {
    // The side leans in by its radius over its height: its normal tilts up by that slope.
    const float slope = 0.5f / 1.0f;
    uint16_t prevBase = 0;
    for (int s = 0; s <= b.t.segments; ++s) {
        const float a = SegmentAngle(b, s);
        const uint16_t base = b.Vertex(Around(a, 0.5f, -0.5f), Around(a, 1.0f, slope));
        if (s > 0) {
            // One apex per face, with the face's middle normal, so the tip shades smoothly.
            const float mid = a - 0.5f * SegmentAngle(b, 1);
            const uint16_t apex = b.Vertex({0, 0.5f, 0}, Around(mid, 1.0f, slope));
            b.Triangle(prevBase, base, apex, Around(mid, 1.0f, slope));
        }
        prevBase = base;
    }
    BuildDisc(b, -0.5f, -1.0f);
}

// A latitude-longitude surface: ring r of `rings` runs from the north pole (r = 0) to the south
// pole (r = rings). `place` gives a ring's height and radius and its surface normal's, from the
// latitude angle; the poles get one triangle per segment, not a strip of slivers.
template <class Place> void BuildLatLong(Builder& b, int rings, Place place) {
    std::vector<uint16_t> previous;
    for (int r = 0; r <= rings; ++r) {
        std::vector<uint16_t> ring;
        for (int s = 0; s <= b.t.segments; ++s) {
            const float a = SegmentAngle(b, s);
            glm::vec3 pos, normal;
            place(r, a, pos, normal);
            ring.push_back(b.Vertex(pos, normal));
        }
        if (r > 0) {
            for (int s = 0; s < b.t.segments; ++s) {
                const uint16_t a0 = previous[static_cast<size_t>(s)];
                const uint16_t a1 = previous[static_cast<size_t>(s + 1)];
                const uint16_t b0 = ring[static_cast<size_t>(s)];
                const uint16_t b1 = ring[static_cast<size_t>(s + 1)];
                const glm::vec3 out =
                    b.at(a0).normal + b.at(a1).normal + b.at(b0).normal + b.at(b1).normal;
                if (r == 1)
                    b.Triangle(a0, b0, b1, out);
                else if (r == rings)
                    b.Triangle(a0, a1, b0, out);
                else
                    b.Quad(a0, a1, b1, b0, out);
            }
        }
        previous = std::move(ring);
    }
}

void BuildSphere(Builder& b) {
    const int rings = b.t.sphereRings;
    BuildLatLong(b, rings, [&](int r, float a, glm::vec3& pos, glm::vec3& normal) {
        const float lat = glm::half_pi<float>() - glm::pi<float>() * static_cast<float>(r) / rings;
        normal = Around(a, std::cos(lat), std::sin(lat));
        pos = normal * 0.5f;
    });
}

void BuildCapsule(Builder& b) {
    // Each end is half an ellipsoid, 0.5 across and 0.25 high, on the cylinder between y = +-0.25.
    // Ring CapRings is the upper end's rim and CapRings + 1 the lower end's: the strip between
    // them is the cylinder.
    const int cap = b.t.capRings;
    const float radius = 0.5f, capHeight = 0.25f;
    BuildLatLong(b, 2 * cap + 1, [&](int r, float a, glm::vec3& pos, glm::vec3& normal) {
        const bool upper = r <= cap;
        const int k = upper ? r : r - 1; // latitude step from the north pole, rims shared
        const float lat =
            glm::half_pi<float>() - glm::pi<float>() * static_cast<float>(k) / (2 * cap);
        const float c = std::cos(lat), s = std::sin(lat);
        const float centre = upper ? capHeight : -capHeight;
        pos = Around(a, radius * c, centre + capHeight * s);
        // The ellipsoid's normal: the position over each radius squared.
        normal = Around(a, c / radius, s / capHeight);
    });
}

} // namespace

MeshData GenerateSoftDisc() {
    MeshData out;
    // Twelve sides: the rim fades to nothing, so its corners do not show, and every triangle of a
    // shadow is one more for the rasteriser to set up (60 rather than 100 with twenty sides).
    Builder b(out, {12, 0, 0});
    const glm::vec3 up{0, 1, 0};
    // Rings from the middle out, each with how much of the shadow shows there: dark over most
    // of it, falling off towards the rim like a blurred edge.
    const float radii[] = {0.25f, 0.39f, 0.5f};
    const float fades[] = {0.9f, 0.45f, 0.0f};
    const uint16_t centre = b.Vertex({0, 0, 0}, up);
    std::vector<uint16_t> inner;
    for (size_t ring = 0; ring < 3; ++ring) {
        std::vector<uint16_t> current;
        for (int s = 0; s <= b.t.segments; ++s)
            current.push_back(
                b.Vertex(Around(SegmentAngle(b, s), radii[ring], 0), up, fades[ring]));
        for (size_t s = 0; s + 1 < current.size(); ++s) {
            if (ring == 0)
                b.Triangle(centre, current[s], current[s + 1], up);
            else
                b.Quad(inner[s], inner[s + 1], current[s + 1], current[s], up);
        }
        inner = std::move(current);
    }
    return out;
}

MeshData GenerateMesh(Mesh mesh, Detail detail) {
    MeshData out;
    Builder b(out, Tessellation::For(detail));
    switch (mesh) {
    case Mesh::Box:
        BuildBox(b);
        break;
    case Mesh::Plane:
        BuildPlane(b);
        out.twoSided = true;
        break;
    case Mesh::Cylinder:
        BuildCylinder(b);
        break;
    case Mesh::Cone:
        BuildCone(b);
        break;
    case Mesh::Sphere:
        BuildSphere(b);
        break;
    case Mesh::Capsule:
        BuildCapsule(b);
        break;
    }
    return out;
}

} // namespace app
