#pragma once

#include "engine/render/Renderables.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace app {

struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    float fade = 1.0f; // how much of the colour's alpha shows here (a soft edge fades to 0)
};

// A shape in the engine's own frame (y up, +z forward), ready to upload. Triangles wind so that
// cross(b - a, c - a) points out of the shape; the renderer tells GL which way that looks once
// the world is mirrored into GL's frame.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    // Seen from both sides (the plane has no inside to hide its back).
    bool twoSided = false;
};

// How finely a round shape is cut, by how big it looks: a ball filling the screen needs many
// sides to look round, one of a few pixels needs few, and a software rasteriser pays for every
// triangle whether or not it covers a pixel.
enum class Detail { Fine, Medium, Coarse };
constexpr int DetailCount = 3;

struct Tessellation {
    int segments;    // around the y axis
    int sphereRings; // pole to pole
    int capRings;    // one capsule end, pole to rim
    static constexpr Tessellation For(Detail d) {
        return d == Detail::Fine     ? Tessellation{24, 14, 6}
               : d == Detail::Medium ? Tessellation{12, 8, 3}
                                     : Tessellation{8, 6, 2};
    }
};

// The cut for a round shape whose outline has this radius on screen, in pixels.
constexpr Detail DetailForRadius(float pixels) {
    return pixels >= 40.0f ? Detail::Fine : pixels >= 14.0f ? Detail::Medium : Detail::Coarse;
}

// Every shape fills the unit cube centred on the origin, so an object's scale is its size:
// the box, a sphere of diameter 1, a cylinder and a cone of diameter 1 and height 1 standing on
// y, a flat 1 x 1 plane facing +y. The capsule is a cylinder of diameter 1 with ends a quarter
// high each, so a capsule scaled twice as tall as wide has round ends. The box and the plane
// are the same at every detail.
MeshData GenerateMesh(engine::MeshRenderer::Mesh mesh, Detail detail = Detail::Fine);

// A flat disc of diameter 1 facing +y whose alpha fades from full in the middle to nothing at
// the rim: a soft shadow, with the softness in its corners rather than in any per-pixel work.
MeshData GenerateSoftDisc();

} // namespace app
