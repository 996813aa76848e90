// Navigation tiles kept from earlier builds: a start-up that finds them walks the same mesh, a
// changed world builds the tiles it changed, and a damaged file only costs the build.
#include "engine/nav/NavTileCache.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshScene.h"
#include "engine/nav/NavMeshSurface.h"

#include "support/NoThreads.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>

#include <fstream>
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
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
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

} // namespace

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
