#pragma once

#include "engine/nav/NavMeshTileBuilder.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {

// Built navigation tiles, kept by what they were built from: the build settings, the tile's
// place and every surface and obstacle that reaches it, in order, with the program and the
// navigation libraries that built it. A tile is a pure function of these, so a tile found here
// is byte for byte the one a build would give, and a world that changes (a piece bought, moved
// or gone) simply asks for tiles under other keys.
//
// Kept in memory for the process and in a file at the resource root, one for each program
// (Navigation.beantobar.cache; the tests and the benchmarks keep their own, so a test run costs
// the game nothing), written when a mesh is complete or its scene ends with tiles the file
// lacks; a start-up reads it instead of rasterising its first tiles again. Tiles of other worlds
// stay in the file up to a bound, newest use first; a new build of the program ignores the file
// its previous build wrote. A damaged file, or one that can't be read or written, only means the
// tiles are built again.
class NavTileCache {
public:
    static uint64_t KeyOf(const NavMeshBuildSettings& settings, int tx, int tz,
                          const std::vector<const NavPrism*>& surfaces,
                          const std::vector<const NavPrism*>& obstacles);
    // The tile under `key` for the place (tx, tz) of a mesh of at most `maxPolygons` polygons a
    // tile, copied into Detour's allocator (the mesh takes it and frees it); false when it is not
    // known, or when what is kept under the key is not a whole tile of that place (the file is
    // outside input: a tile is checked before the mesh ever sees it, and one that fails is
    // forgotten, so it is built again and replaced).
    static bool Find(uint64_t key, int tx, int tz, int maxPolygons, NavTileData& tile);
    // Keeps a copy of a tile that was just built (an empty one too: nothing left to walk).
    static void Add(uint64_t key, const NavTileData& tile);
    // Writes the file when tiles were added since it was read or written.
    static void Save();
    // Forgets every tile in memory: the next Find reads the file again, as a new process would.
    static void Clear();
    // The file of the current resource root; empty when there is no root.
    static std::filesystem::path File();
    // Tiles Find has given since the last Clear; for figures and tests.
    static uint64_t found();
};

// Whether the bytes are a Detour tile that the mesh may take as it is: its header is one the
// mesh reads, its counts fit its bytes exactly, every index it holds (a polygon's corners and
// neighbours, a detail triangle's corners, a bounding-volume node's polygon or skip) points
// inside its own arrays, and every number is finite; it stands at (tx, tz) with at most
// `maxPolygons` polygons and no off-mesh links, as every tile the builder makes does.
bool IsWholeNavTile(const unsigned char* data, size_t size, int tx, int tz, int maxPolygons);

} // namespace engine
