// The navigation tiles' file of any body behind a sound seal, as a forger who knows the layout
// writes one, read by a start-up that builds a small walled ground: every tile the file offers
// is checked before the mesh takes it, so the mesh is built, walked and queried without a
// crash or a sanitizer report, whatever the tiles hold.
#include "fuzz/FuzzSupport.h"

#include "engine/assets/CacheFile.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshScene.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavTileCache.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Ground 24 x 24 (a few tiles) with a wall across it, walked from corner to corner.
void WalkTheGround() {
    engine::Engine engine;
    engine::NavMeshScene& nav = engine::NavMeshScene::Of(engine);
    auto* ground = engine::GameObject::Create("ground")->AddComponent<engine::NavMeshSurface>();
    ground->center = {0, -0.05f, 0};
    ground->size = {24, 0.1f, 24};
    engine::GameObject* wall = engine::GameObject::Create("wall");
    wall->transform().SetLocalPosition({2, 0, 0});
    auto* o = wall->AddComponent<engine::NavMeshObstacle>();
    o->center = {0, 1, 0};
    o->size = {1, 2, 16};
    nav.UpdateMesh();
    engine::NavMeshPath path;
    nav.CalculatePath({-10, 0, -9}, {10, 0, 9}, path);
    glm::vec3 on;
    nav.SamplePosition({3, 0, 3}, 2, on);
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file a real build writes: its seal's magic, the head of its body that only this build
// writes (the builder's stamp) and the keys of its tiles, in the file's order.
struct Real {
    std::string magic, stamp;
    std::vector<uint64_t> keys;
};
const Real& TheRealFile() {
    static const Real real = [] {
        WalkTheGround();
        engine::NavTileCache::Save();
        const std::string file = ReadAll(engine::NavTileCache::File());
        Real r;
        r.magic = file.substr(0, 8);
        r.stamp = file.substr(16, 8);
        uint32_t count = 0;
        std::memcpy(&count, file.data() + 24, sizeof count);
        for (size_t at = 28; count > 0 && at + 16 <= file.size(); --count) {
            uint64_t key = 0;
            uint32_t size = 0;
            std::memcpy(&key, file.data() + at, sizeof key);
            std::memcpy(&size, file.data() + at + 12, sizeof size);
            r.keys.push_back(key);
            at += 16 + size;
        }
        return r;
    }();
    return real;
}

} // namespace

// The input is the body after the builder's stamp: a count, then per tile a key, a polygon
// count, a size and the tile's bytes. The keys are replaced by the real world's keys in turn, so
// a corpus of one build's file serves every build, and every tile offered is one a start-up asks
// for.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzing::QuietLog();
        fuzzing::UseAPrivateAssetRoot("nav-cache", false);
        return true;
    }();
    (void)ready;
    const Real& real = TheRealFile();
    std::string body = real.stamp + fuzzing::Text(data, size);
    if (body.size() >= 12 && !real.keys.empty()) {
        uint32_t count = 0;
        std::memcpy(&count, body.data() + 8, sizeof count);
        size_t at = 12;
        for (uint32_t i = 0; i < count && at + 16 <= body.size(); ++i) {
            std::memcpy(body.data() + at, &real.keys[i % real.keys.size()], sizeof(uint64_t));
            uint32_t tile = 0;
            std::memcpy(&tile, body.data() + at + 12, sizeof tile);
            at += 16 + static_cast<size_t>(tile);
        }
    }
    std::ofstream(engine::NavTileCache::File(), std::ios::binary | std::ios::trunc)
        << engine::SealCache(real.magic, body);
    engine::NavTileCache::Clear();
    WalkTheGround();
    return 0;
}
