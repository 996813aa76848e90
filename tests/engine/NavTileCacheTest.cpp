// Navigation tiles kept from earlier builds: a start-up that finds them walks the same mesh, a
// changed world builds the tiles it changed, and a damaged file only costs the build.
#include "engine/nav/NavTileCache.h"
#include "engine/assets/CacheFile.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshScene.h"
#include "engine/nav/NavMeshSurface.h"

#include "support/NoThreads.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Ground 40 x 40 (a few tiles across) with one wall across the way from corner to corner.
struct Walled {
    Engine engine;
    NavMeshScene& nav = NavMeshScene::Of(engine);
    GameObject* wall = nullptr;

    explicit Walled(float wallX) {
        GameObject* ground = GameObject::Create("ground");
        auto* s = ground->AddComponent<NavMeshSurface>();
        s->center = {0, -0.05f, 0};
        s->size = {40, 0.1f, 40};
        wall = GameObject::Create("wall");
        wall->transform().SetLocalPosition({wallX, 0, 0});
        auto* o = wall->AddComponent<NavMeshObstacle>();
        o->center = {0, 1, 0};
        o->size = {1, 2, 30};
    }

    // The mesh as a walker sees it: its polygons and the way round the wall.
    std::vector<float> Shape() {
        nav.UpdateMesh();
        NavMeshPath path;
        nav.CalculatePath({-15, 0, -12}, {15, 0, 12}, path);
        std::vector<float> out{static_cast<float>(nav.polygonCount()),
                               static_cast<float>(path.status)};
        for (const glm::vec3& c : path.corners)
            out.insert(out.end(), {c.x, c.y, c.z});
        return out;
    }
};

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

template <class T> T At(const std::string& bytes, size_t at) {
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}
template <class T> void Put(std::string& bytes, size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

struct NavTileCacheTest : ::testing::Test {
    testing_support::TempAssets assets; // the tiles' file goes to its own resource root
    std::filesystem::path file = NavTileCache::File();

    NavTileCacheTest() { NavTileCache::Clear(); }
    ~NavTileCacheTest() override { NavTileCache::Clear(); }

    // The same world built with nothing kept, in memory or on disk.
    std::vector<float> BuiltAfresh(float wallX) {
        NavTileCache::Clear();
        std::filesystem::remove(file);
        Walled w(wallX);
        const auto shape = w.Shape();
        EXPECT_EQ(NavTileCache::found(), 0u);
        return shape;
    }
};

TEST_F(NavTileCacheTest, AStartUpThatFindsItsTilesWalksTheSameMesh) {
    const auto built = BuiltAfresh(0);
    ASSERT_TRUE(std::filesystem::exists(file)) << "a complete mesh is kept";
    NavTileCache::Clear(); // a new process: only the file is left
    Walled again(0);
    EXPECT_EQ(again.Shape(), built);
    EXPECT_EQ(NavTileCache::found(), static_cast<uint64_t>(again.nav.tilesBuilt()));
}

TEST_F(NavTileCacheTest, AMovedWallBuildsTheTilesItChangedAndKeepsTheRest) {
    const auto moved = BuiltAfresh(6);
    BuiltAfresh(0);
    NavTileCache::Clear();
    Walled w(0);
    w.Shape();
    const uint64_t before = NavTileCache::found();
    const int builtBefore = w.nav.tilesBuilt();
    w.wall->transform().SetLocalPosition({6, 0, 0});
    EXPECT_EQ(w.Shape(), moved);
    const uint64_t taken = NavTileCache::found() - before;
    const int rebuilt = w.nav.tilesBuilt() - builtBefore;
    EXPECT_GT(rebuilt, 0);
    EXPECT_LT(taken, static_cast<uint64_t>(rebuilt)) << "the tiles round the new place are new";
}

TEST_F(NavTileCacheTest, ADamagedFileIsBuiltAgain) {
    const auto built = BuiltAfresh(0);
    const std::string bytes = ReadBytes(file);
    ASSERT_GT(bytes.size(), 64u);
    for (size_t at : {size_t{3}, size_t{12}, bytes.size() / 2, bytes.size() - 1}) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        NavTileCache::Clear();
        Walled w(0);
        EXPECT_EQ(w.Shape(), built) << "byte " << at;
        EXPECT_EQ(NavTileCache::found(), 0u) << "byte " << at;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 3);
    NavTileCache::Clear();
    Walled cut(0);
    EXPECT_EQ(cut.Shape(), built);
    EXPECT_EQ(NavTileCache::found(), 0u);
}

// The file with every kept tile changed by `forge`, sealed again as the game seals it: a forger
// who knows the file's layout passes its check.
std::string Forged(const std::string& file, const std::function<void(std::string&)>& forge) {
    constexpr size_t kSeal = 16, kCount = kSeal + 8;
    std::string body = file.substr(kSeal);
    size_t at = kCount - kSeal + 4;
    for (uint32_t i = At<uint32_t>(body, kCount - kSeal); i > 0; --i) {
        const uint32_t size = At<uint32_t>(body, at + 12);
        at += 16;
        std::string tile = body.substr(at, size);
        if (!tile.empty()) {
            EXPECT_EQ(At<int32_t>(tile, 0), 'D' << 24 | 'N' << 16 | 'A' << 8 | 'V');
            EXPECT_EQ(At<int32_t>(tile, 4), 7) << "Detour's tiles are in the layout forged below";
            forge(tile);
            body.replace(at, size, tile);
            Put<uint32_t>(body, at - 4, static_cast<uint32_t>(tile.size()));
        }
        at += tile.size();
    }
    return SealCache(std::string_view(file.data(), 8), body);
}

// Detour's tile layout (format 7), as the forger reads it: a header of 15 ints, three walker
// sizes, the bounds and a factor, then the arrays, each padded to four bytes.
namespace tile {
constexpr size_t kX = 8, kVersion = 4, kPolyCount = 24, kVertCount = 28, kMaxLinks = 32,
                 kDetailTris = 44, kNodeCount = 48, kBmin = 72, kHeader = 100;
constexpr size_t kPoly = 32, kPolyVerts = 4, kPolyNeis = 16, kPolyCorners = 30, kLink = 12,
                 kDetail = 12, kDetailTriBase = 4, kNode = 16, kNodeIndex = 12;
size_t Count(const std::string& t, size_t field) {
    return static_cast<size_t>(At<int32_t>(t, field));
}
size_t Polys(const std::string& t) {
    return kHeader + 12 * Count(t, kVertCount);
}
size_t Details(const std::string& t) {
    return Polys(t) + kPoly * Count(t, kPolyCount) + kLink * Count(t, kMaxLinks);
}
size_t Nodes(const std::string& t) {
    return t.size() - kNode * Count(t, kNodeCount);
}
template <class T> std::function<void(std::string&)> Set(size_t at, T v) {
    return [at, v](std::string& t) { Put(t, at, v); };
}
template <class T>
std::function<void(std::string&)> SetAt(size_t (*base)(const std::string&), size_t at, T v) {
    return [base, at, v](std::string& t) { Put(t, base(t) + at, v); };
}
} // namespace tile

} // namespace

// The file is outside input: its check only tells damage from a sound file, and anyone may
// write a file that passes it. A tile that is not whole never reaches the mesh; the start-up
// builds it again and walks the mesh a build gives.
TEST_F(NavTileCacheTest, AForgedTileIsBuiltAgainAndNeverReachesTheMesh) {
    const auto built = BuiltAfresh(0);
    const std::string bytes = ReadBytes(file);
    using namespace tile;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* forgery;
        std::function<void(std::string&)> forge;
    } cases[] = {
        {"more polygons than its bytes hold", Set<int32_t>(kPolyCount, 5000)},
        {"a negative count", Set<int32_t>(kDetailTris, -7)},
        {"a vertex count beyond any tile", Set<int32_t>(kVertCount, 0x7fffffff)},
        {"another place in the mesh", Set<int32_t>(kX, 3)},
        {"another format", Set<int32_t>(kVersion, 6)},
        {"bounds that are not a number", Set(kBmin, nan)},
        {"a corner that is not a number", Set(kHeader + 4, nan)},
        {"a corner beyond the tile's vertices", SetAt<uint16_t>(Polys, kPolyVerts, 0xfff0)},
        {"a neighbour beyond the tile's polygons", SetAt<uint16_t>(Polys, kPolyNeis, 0x7ff0)},
        {"a polygon of too many corners", SetAt<uint8_t>(Polys, kPolyCorners, 200)},
        {"detail triangles beyond the tile's", SetAt<uint32_t>(Details, kDetailTriBase, 1u << 30)},
        {"a bounding-volume leaf naming no polygon", SetAt<int32_t>(Nodes, kNodeIndex, 1 << 20)},
        {"a bounding-volume skip past the last node",
         SetAt<int32_t>(Nodes, kNodeIndex, -(1 << 20))},
        {"a tile cut short", [](std::string& t) { t.resize(t.size() - 8); }},
        {"a tile grown", [](std::string& t) { t.append(64, '\0'); }},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << Forged(bytes, c.forge);
        NavTileCache::Clear();
        Walled w(0);
        EXPECT_EQ(w.Shape(), built) << c.forgery;
        EXPECT_EQ(NavTileCache::found(), 0u) << c.forgery;
    }
}

// Without threads (a browser) the tiles a build needs are built one after another on the
// caller's thread, into the mesh the helpers build side by side.
TEST_F(NavTileCacheTest, WithoutThreadsTheTilesAreBuiltOneAfterAnotherIntoTheSameMesh) {
    const auto sideBySide = BuiltAfresh(0);
    testing_support::NoThreads noThreads;
    NavTileCache::Clear();
    std::filesystem::remove(file);
    Walled w(0);
    EXPECT_EQ(w.Shape(), sideBySide);
    EXPECT_EQ(NavTileCache::found(), 0u) << "every tile built here";
    EXPECT_GT(w.nav.tilesBuilt(), 1);
}
