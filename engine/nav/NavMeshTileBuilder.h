#pragma once

#include "engine/nav/NavMeshScene.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

class Transform;

// A surface or an obstacle as the mesh build sees it: an upright box turned about y, or an
// upright cylinder, between two heights.
struct NavPrism {
    enum class Kind { Box, Cylinder };
    Kind kind = Kind::Box;
    glm::vec2 center{0.0f}; // on the ground plane (x, z)
    glm::vec2 axisX{1.0f, 0.0f};
    glm::vec2 half{0.0f}; // box: half extents along its own x and z
    float radius = 0.0f;  // cylinder
    float bottom = 0.0f;
    float top = 0.0f;

    static NavPrism Box(const Transform& t, const glm::vec3& center, const glm::vec3& size);
    static NavPrism Cylinder(const Transform& t, const glm::vec3& center, float radius,
                             float height);

    glm::vec2 axisZ() const { return {-axisX.y, axisX.x}; }
    glm::vec2 boundsMin() const;
    glm::vec2 boundsMax() const;
    bool Contains(const glm::vec2& p) const;
    bool operator==(const NavPrism& o) const;
};

// Built tile data, in the form the Detour mesh takes (and frees) it.
struct NavTileData {
    unsigned char* data = nullptr;
    int size = 0;
    int polygons = 0;
};

// Recast's pipeline for one square tile of the mesh: the surfaces' tops are rasterised, the
// obstacles marked unwalkable, and then the walkable area is shrunk by the walkers' radius, so
// walls and obstacles keep walkers at that distance and gaps narrower than a walker close. Each
// tile is built with a border of neighbouring cells so its edges meet its neighbours' exactly.
class NavMeshTileBuilder {
public:
    explicit NavMeshTileBuilder(const NavMeshBuildSettings& settings);

    float tileWidth() const;
    // How far around a tile the build looks: a change within this reach of a tile changes it.
    float reach() const;

    // The tile at (tx, tz) from the shapes that reach it; empty when no walkable polygon is left.
    NavTileData Build(int tx, int tz, const std::vector<const NavPrism*>& surfaces,
                      const std::vector<const NavPrism*>& obstacles) const;

private:
    NavMeshBuildSettings s_;
    int walkableHeight_, walkableClimb_, walkableRadius_, border_;
};

} // namespace engine
