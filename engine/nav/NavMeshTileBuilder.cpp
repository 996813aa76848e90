/*
 * Turns flat-topped surfaces and obstacle shapes into the binary tiles a Detour mesh loads. World
 * shapes are first reduced to prisms, a footprint on the ground plane plus a height range, which
 * can be bounded, tested and compared cheaply. The constructor converts the walker's size to whole
 * cells once, and those counts set both the grid of a build and the reach around a tile. A build
 * then passes one grid through Recast in a fixed order, each stage reading the one before, and
 * copies the resulting polygons into a single Detour block that the caller owns.
 */
#include "engine/nav/NavMeshTileBuilder.h"

#include "engine/core/Transform.h"
#include "engine/physics/Shapes.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine {

// Flattens the world box onto the ground plane, so the y of each 2D vector here holds a world z.
// Height survives only as bottom and top.
NavPrism NavPrism::Box(const Transform& t, const glm::vec3& center, const glm::vec3& size) {
    const WorldShape w = MakeBox(t, center, size);
    NavPrism p;
    p.kind = Kind::Box;
    p.center = {w.center.x, w.center.z};
    p.axisX = w.axisX;
    p.half = {w.halfExtents.x, w.halfExtents.z};
    p.bottom = w.center.y - w.halfExtents.y;
    p.top = w.center.y + w.halfExtents.y;
    return p;
}

// Squares off the capsule's rounded ends: the radius is added beyond the segment at both ends. A
// half segment of 0.5 and a radius of 0.5 centred at y 1 give a cylinder from 0 to 2.
NavPrism NavPrism::Cylinder(const Transform& t, const glm::vec3& center, float radius,
                            float height) {
    const WorldShape w = MakeCapsule(t, center, radius, height);
    NavPrism p;
    p.kind = Kind::Cylinder;
    p.center = {w.center.x, w.center.z};
    p.radius = w.radius;
    p.bottom = w.center.y - w.halfSegment - w.radius;
    p.top = w.center.y + w.halfSegment + w.radius;
    return p;
}

glm::vec2 NavPrism::boundsMin() const {
    if (kind == Kind::Cylinder)
        return center - glm::vec2(radius);
    // The half width of a turned box along a world axis is the sum of what both its own axes
    // contribute there. Half extents (2, 1) turned by 45 degrees reach about 1.41 + 0.71 = 2.12 in
    // x and in z.
    const glm::vec2 reach = glm::abs(axisX) * half.x + glm::abs(axisZ()) * half.y;
    return center - reach;
}

glm::vec2 NavPrism::boundsMax() const {
    if (kind == Kind::Cylinder)
        return center + glm::vec2(radius);
    const glm::vec2 reach = glm::abs(axisX) * half.x + glm::abs(axisZ()) * half.y;
    return center + reach;
}

// Projects the offset onto the box's own axes, which relies on axisX being of unit length. Points
// exactly on the edge count as inside.
bool NavPrism::Contains(const glm::vec2& p) const {
    const glm::vec2 d = p - center;
    if (kind == Kind::Cylinder)
        return glm::dot(d, d) <= radius * radius;
    return std::abs(glm::dot(d, axisX)) <= half.x && std::abs(glm::dot(d, axisZ())) <= half.y;
}

// Compares floats exactly, without tolerance, so even the smallest movement makes two prisms
// differ.
bool NavPrism::operator==(const NavPrism& o) const {
    return kind == o.kind && center == o.center && axisX == o.axisX && half == o.half &&
           radius == o.radius && bottom == o.bottom && top == o.top;
}

namespace {

// Recast objects must go back through their own free functions, not delete. The overloads let one
// deleter serve each type, so every early return in Build releases what it holds.
struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T> using RecastPtr = std::unique_ptr<T, RecastFree>;

// Polygons of the finished tile that walkers may use; the query filters pass these.
constexpr unsigned short kWalkableFlag = 1;

// The four corners of a box's footprint at height y, as Recast takes polygon vertices.
void Corners(const NavPrism& p, float y, float out[12]) {
    const glm::vec2 ax = p.axisX * p.half.x, az = p.axisZ() * p.half.y;
    // The corners run round the perimeter. Build relies on this: triangles 0-1-2 and 0-2-3 cover
    // the rectangle without overlap, and the obstacle marking needs an outline that does not cross
    // itself.
    const glm::vec2 c[4] = {p.center - ax - az, p.center - ax + az, p.center + ax + az,
                            p.center + ax - az};
    for (int i = 0; i < 4; ++i) {
        out[i * 3 + 0] = c[i].x;
        out[i * 3 + 1] = y;
        out[i * 3 + 2] = c[i].y;
    }
}

} // namespace

NavMeshTileBuilder::NavMeshTileBuilder(const NavMeshBuildSettings& settings) : s_(settings) {
    // Whole cells, rounded so that 0.3 / 0.15 stays 2 however the division rounds.
    auto up = [](float x) { return static_cast<int>(std::ceil(x - 1e-3f)); };
    auto down = [](float x) { return static_cast<int>(std::floor(x + 1e-3f)); };
    // Height and radius round up and climb rounds down, so whole cells never make the walker
    // smaller or more agile than its settings, beyond the tiny tolerance. A radius of 0.5 with
    // cells of 0.15 is 3.33, hence 4 cells.
    walkableHeight_ = up(s_.agentHeight / s_.cellHeight);
    walkableClimb_ = down(s_.agentClimb / s_.cellHeight);
    walkableRadius_ = up(s_.agentRadius / s_.cellSize);
    // Shrinking also eats inward from the rim of the grid, so the border must be wider than the
    // radius to keep that out of the tile itself. A radius of 2 cells gives a border of 5.
    border_ = walkableRadius_ + 3;
}

float NavMeshTileBuilder::tileWidth() const {
    return static_cast<float>(s_.tileCells) * s_.cellSize;
}

float NavMeshTileBuilder::reach() const {
    return static_cast<float>(border_) * s_.cellSize;
}

// An empty result has null data and covers both a tile with nothing to walk and a Recast or Detour
// step that failed.
NavTileData NavMeshTileBuilder::Build(int tx, int tz, const std::vector<const NavPrism*>& surfaces,
                                      const std::vector<const NavPrism*>& obstacles) const {
    if (surfaces.empty())
        return {};
    // Only the tops matter for the height range, since a surface's bottom is not rasterised.
    float lowest = surfaces.front()->top, highest = lowest;
    for (const NavPrism* s : surfaces) {
        lowest = std::min(lowest, s->top);
        highest = std::max(highest, s->top);
    }

    rcConfig cfg{};
    cfg.cs = s_.cellSize;
    cfg.ch = s_.cellHeight;
    cfg.walkableSlopeAngle = 45.0f;
    cfg.walkableHeight = walkableHeight_;
    cfg.walkableClimb = walkableClimb_;
    cfg.walkableRadius = walkableRadius_;
    // Counted in cells, not world units: with cells of 0.25 an edge is split beyond 48 cells.
    cfg.maxEdgeLen = static_cast<int>(12.0f / s_.cellSize);
    cfg.maxSimplificationError = 1.3f;
    // Region areas are numbers of cells: isolated patches under 64 cells are dropped, and regions
    // under 400 are merged into neighbours where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s_.tileCells;
    cfg.borderSize = border_;
    cfg.width = cfg.height = cfg.tileSize + 2 * cfg.borderSize;
    cfg.detailSampleDist = s_.cellSize * 6.0f;
    cfg.detailSampleMaxError = s_.cellHeight;
    const float width = tileWidth(), pad = reach();
    // The grid begins one border before the tile and ends one after it. With a tile width of 10
    // and a reach of 0.75, tile 2 spans x from 19.25 to 30.75.
    cfg.bmin[0] = static_cast<float>(tx) * width - pad;
    cfg.bmin[1] = lowest - 1.0f;
    cfg.bmin[2] = static_cast<float>(tz) * width - pad;
    cfg.bmax[0] = static_cast<float>(tx + 1) * width + pad;
    cfg.bmax[1] = highest + s_.agentHeight + 1.0f;
    cfg.bmax[2] = static_cast<float>(tz + 1) * width + pad;

    rcContext ctx(false);
    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch))
        return {};

    // Each surface's top face, as two triangles.
    std::vector<float> verts;
    std::vector<int> tris;
    for (const NavPrism* s : surfaces) {
        // Index of this surface's first vertex: the second surface starts at 4 and adds triangles
        // 4-5-6 and 4-6-7.
        const int base = static_cast<int>(verts.size() / 3);
        verts.resize(verts.size() + 12);
        Corners(*s, s->top, verts.data() + base * 3);
        tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    const int triCount = static_cast<int>(tris.size() / 3);
    // The faces are level, so each triangle is marked walkable directly, with no slope test.
    std::vector<unsigned char> areas(static_cast<size_t>(triCount), RC_WALKABLE_AREA);
    if (!rcRasterizeTriangles(&ctx, verts.data(), static_cast<int>(verts.size() / 3), tris.data(),
                              areas.data(), triCount, *solid, cfg.walkableClimb))
        return {};

    // Only surfaces are rasterised, and they are flat, so there are no steps or ledges to filter:
    // a surface's edge has no walkable neighbour, and the shrinking below keeps walkers off it.
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return {};
    // The compact heightfield holds all that later steps need, so the solid one can be released
    // early.
    solid.reset();

    // Obstacles are marked before the walkable area shrinks by the walkers' radius, so the
    // shrinking keeps walkers that far from them as it does from walls and edges. Each is grown
    // by half a cell, so every cell it touches is marked, not only those whose centre it covers.
    // An obstacle blocks the floor when it comes lower than a walker's head above it.
    const float grow = s_.cellSize * 0.5f;
    for (const NavPrism* o : obstacles) {
        // The range is compared with the floor's height. For a walker 2 high, an obstacle from 1.5
        // to 2.5 blocks floors from -0.5 to 2.5, including one at 0; raised to start at 3, it
        // leaves that floor open.
        const float hmin = o->bottom - s_.agentHeight, hmax = o->top;
        NavPrism grown = *o;
        grown.half += glm::vec2(grow);
        grown.radius += grow;
        if (o->kind == NavPrism::Kind::Box) {
            float corners[12];
            Corners(grown, hmin, corners);
            rcMarkConvexPolyArea(&ctx, corners, 4, hmin, hmax, RC_NULL_AREA, *chf);
        } else {
            const float pos[3] = {o->center.x, hmin, o->center.y};
            rcMarkCylinderArea(&ctx, pos, grown.radius, hmax - hmin, RC_NULL_AREA, *chf);
        }
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return {};
    // Monotone regions need no distance field: about half the build time of the watershed, for
    // longer, thinner polygons that the path smoothing straightens anyway.
    if (!rcBuildRegionsMonotone(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return {};

    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return {};
    if (contours->nconts == 0)
        return {};
    RecastPtr<rcPolyMesh> poly(rcAllocPolyMesh());
    if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly))
        return {};
    RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *detail))
        return {};
    // Detour indexes vertices with 16 bits and refuses a tile with 0xffff or more of them.
    if (poly->npolys == 0 || poly->nverts >= 0xffff)
        return {};
    // Recast leaves the flags at zero, and a query filter rejects a polygon that shares no flag
    // with it.
    for (int i = 0; i < poly->npolys; ++i)
        poly->flags[i] = kWalkableFlag;

    // The params only borrow these arrays, so poly and detail must stay alive until the tile data
    // is created.
    dtNavMeshCreateParams params{};
    params.verts = poly->verts;
    params.vertCount = poly->nverts;
    params.polys = poly->polys;
    params.polyAreas = poly->areas;
    params.polyFlags = poly->flags;
    params.polyCount = poly->npolys;
    params.nvp = poly->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Detour takes the walker's size in world units here, unlike the cell counts given to Recast.
    params.walkableHeight = s_.agentHeight;
    params.walkableRadius = s_.agentRadius;
    params.walkableClimb = s_.agentClimb;
    params.tileX = tx;
    // Detour's tile y is the second ground axis, which is world z.
    params.tileY = tz;
    params.tileLayer = 0;
    // Building the contours has already taken the border off these bounds, so they are the tile's
    // own and line up with its neighbours.
    std::copy(poly->bmin, poly->bmin + 3, params.bmin);
    std::copy(poly->bmax, poly->bmax + 3, params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    NavTileData out;
    // Copies everything into one block from Detour's allocator. It outlives the Recast objects and
    // belongs to the caller.
    if (!dtCreateNavMeshData(&params, &out.data, &out.size))
        return {};
    out.polygons = poly->npolys;
    return out;
}

} // namespace engine
