#include "engine/nav/NavTileCache.h"

#include "engine/assets/AssetFiles.h"
#include "engine/assets/CacheFile.h"
#include "engine/assets/Resources.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

namespace {

constexpr char kMagic[8] = {'B', 'T', 'B', 'N', 'A', 'V', 'v', '1'};
// Tiles of several worlds (a fresh store, a finished one, the tests' small ones) share the file;
// this keeps it small enough to read whole at every start-up.
constexpr size_t kMaxEntries = 2048;
constexpr size_t kMaxBytes = 1u << 20;

// The running program's name as it was started ("beantobar", "unit_tests"), kept to the letters
// a file name may safely hold.
std::string ProgramName() {
    std::string name;
    for (const char* c = program_invocation_short_name; c && *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '_' || *c == '-')
            name.push_back(*c);
    return name.empty() ? "program" : name;
}

struct Tile {
    std::string bytes; // Detour's tile data; empty when the tile has nothing to walk
    int32_t polygons = 0;
    uint64_t lastUse = 0; // the order of use: written newest first
};

struct State {
    std::mutex mutex;
    std::filesystem::path file; // the file the tiles came from; empty before the first read
    bool read = false;
    bool changed = false; // tiles the file lacks
    uint64_t uses = 0;
    uint64_t found = 0;
    std::unordered_map<uint64_t, Tile> tiles;
};

State& S() {
    static auto* state = new State(); // never torn down: the process hands it back whole
    return *state;
}

// The code that builds a tile: the program (the builder and its settings) and the navigation
// libraries it calls.
uint64_t BuilderStamp() {
    static const uint64_t stamp = [] {
        const uint64_t parts[3] = {ProgramStamp(), LibraryStamp("libRecast"),
                                   LibraryStamp("libDetour")};
        return CacheChecksum(std::string_view(reinterpret_cast<const char*>(parts), sizeof parts));
    }();
    return stamp;
}

template <class T> void Put(std::string& out, T v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Reads what Encode wrote, trusting no count or length it finds.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    template <class T> bool Get(T& v) {
        if (sizeof(T) > in_.size() - at_)
            return false;
        std::memcpy(&v, in_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool Bytes(size_t n, std::string& out) {
        if (n > in_.size() - at_)
            return false;
        out.assign(in_.data() + at_, n);
        at_ += n;
        return true;
    }
    bool atEnd() const { return at_ == in_.size(); }

private:
    std::string_view in_;
    size_t at_ = 0;
};

std::unordered_map<uint64_t, Tile> Decode(std::string_view bytes) {
    std::unordered_map<uint64_t, Tile> tiles;
    const auto body = UnsealCache(bytes, std::string_view(kMagic, sizeof kMagic));
    if (!body)
        return tiles;
    Reader r(*body);
    uint64_t builder = 0;
    uint32_t count = 0;
    if (!r.Get(builder) || builder != BuilderStamp() || !r.Get(count) || count > kMaxEntries)
        return tiles;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t key = 0;
        uint32_t size = 0;
        Tile t;
        if (!r.Get(key) || !r.Get(t.polygons) || !r.Get(size) || !r.Bytes(size, t.bytes) ||
            t.polygons < 0) {
            tiles.clear();
            return tiles;
        }
        t.lastUse = 0;
        tiles.emplace(key, std::move(t));
    }
    if (!r.atEnd())
        tiles.clear();
    return tiles;
}

std::string Encode(const std::unordered_map<uint64_t, Tile>& tiles) {
    std::vector<std::pair<uint64_t, const Tile*>> order;
    order.reserve(tiles.size());
    for (auto& [key, tile] : tiles)
        order.emplace_back(key, &tile);
    // Newest use first; ties (tiles only read from the file) by key, so the file is the same
    // for the same tiles.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.second->lastUse != b.second->lastUse ? a.second->lastUse > b.second->lastUse
                                                      : a.first < b.first;
    });
    std::string body;
    Put<uint64_t>(body, BuilderStamp());
    Put<uint32_t>(body, 0);
    uint32_t count = 0;
    size_t total = 0;
    for (auto& [key, tile] : order) {
        if (count == kMaxEntries || total + tile->bytes.size() > kMaxBytes)
            break;
        Put<uint64_t>(body, key);
        Put<int32_t>(body, tile->polygons);
        Put<uint32_t>(body, static_cast<uint32_t>(tile->bytes.size()));
        body += tile->bytes;
        total += tile->bytes.size();
        ++count;
    }
    std::memcpy(body.data() + sizeof(uint64_t), &count, sizeof count);
    return SealCache(std::string_view(kMagic, sizeof kMagic), body);
}

// Reads the file of the current resource root, once (and again after the root moves).
void EnsureRead(State& s) {
    const std::filesystem::path file = NavTileCache::File();
    if (s.read && file == s.file)
        return;
    s.tiles.clear();
    s.changed = false;
    s.read = true;
    s.file = file;
    if (file.empty())
        return;
    // A file larger than any this program writes is not one of its own: it is not even read.
    constexpr size_t kMostFileBytes = 64 + kMaxBytes + kMaxEntries * 16;
    if (const auto bytes = ReadWholeFile(file, kMostFileBytes))
        s.tiles = Decode(*bytes);
}

size_t Align4(size_t n) {
    return (n + 3) & ~size_t{3};
}

bool Finite(const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// The polygon count in a whole tile's header.
int PolygonsOf(const std::string& tile) {
    dtMeshHeader h;
    std::memcpy(&h, tile.data(), sizeof h);
    return h.polyCount;
}

} // namespace

bool IsWholeNavTile(const unsigned char* data, size_t size, int tx, int tz, int maxPolygons) {
    // Detour reads a tile where it lies, trusting every count and index in it: each is checked
    // here against the tile's own bytes first. The arrays follow the header in this order, each
    // padded to four bytes, as the mesh lays them out when it takes the tile.
    if (!data || size < Align4(sizeof(dtMeshHeader)))
        return false;
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    constexpr int kMost = 1 << 20; // far beyond any tile, and small enough for no sum to overflow
    const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    for (int c : counts)
        if (c < 0 || c > kMost)
            return false;
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION || h.x != tx || h.y != tz ||
        h.layer != 0 || h.polyCount < 1 || h.polyCount > maxPolygons || h.vertCount > 0xffff ||
        h.offMeshConCount != 0 || h.offMeshBase != h.polyCount ||
        h.detailMeshCount != h.polyCount || !Finite(h.bmin, 3) || !Finite(h.bmax, 3) ||
        !std::isfinite(h.bvQuantFactor) || !std::isfinite(h.walkableHeight) ||
        !std::isfinite(h.walkableRadius) || !std::isfinite(h.walkableClimb))
        return false;
    const auto n = [](int count) { return static_cast<size_t>(count); };
    size_t at = Align4(sizeof(dtMeshHeader));
    const size_t verts = at;
    at += Align4(sizeof(float) * 3 * n(h.vertCount));
    const size_t polys = at;
    at += Align4(sizeof(dtPoly) * n(h.polyCount));
    at += Align4(sizeof(dtLink) * n(h.maxLinkCount));
    const size_t details = at;
    at += Align4(sizeof(dtPolyDetail) * n(h.detailMeshCount));
    const size_t detailVerts = at;
    at += Align4(sizeof(float) * 3 * n(h.detailVertCount));
    const size_t detailTris = at;
    at += Align4(4 * n(h.detailTriCount));
    const size_t nodes = at;
    at += Align4(sizeof(dtBVNode) * n(h.bvNodeCount));
    if (at != size)
        return false;

    // Read by copying: the bytes come from a string and need not be aligned.
    std::vector<float> coords(3 * n(std::max(h.vertCount, h.detailVertCount)));
    std::memcpy(coords.data(), data + verts, sizeof(float) * 3 * n(h.vertCount));
    if (!Finite(coords.data(), 3 * n(h.vertCount)))
        return false;
    std::memcpy(coords.data(), data + detailVerts, sizeof(float) * 3 * n(h.detailVertCount));
    if (!Finite(coords.data(), 3 * n(h.detailVertCount)))
        return false;
    for (int i = 0; i < h.polyCount; ++i) {
        dtPoly p;
        std::memcpy(&p, data + polys + sizeof(dtPoly) * n(i), sizeof p);
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON ||
            p.getType() != DT_POLYTYPE_GROUND)
            return false;
        for (int j = 0; j < p.vertCount; ++j) {
            // A neighbour is 0 (a wall), a polygon of this tile counted from 1, or a side of the
            // tile marked as leading outside it.
            const unsigned short nei = p.neis[j];
            if (p.verts[j] >= h.vertCount ||
                (!(nei & DT_EXT_LINK) && nei > static_cast<unsigned>(h.polyCount)))
                return false;
        }
        dtPolyDetail d;
        std::memcpy(&d, data + details + sizeof(dtPolyDetail) * n(i), sizeof d);
        if (size_t{d.vertBase} + d.vertCount > n(h.detailVertCount) ||
            size_t{d.triBase} + d.triCount > n(h.detailTriCount))
            return false;
        for (int t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = data + detailTris + 4 * (size_t{d.triBase} + n(t));
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= p.vertCount + d.vertCount)
                    return false;
        }
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode node;
        std::memcpy(&node, data + nodes + sizeof(dtBVNode) * n(i), sizeof node);
        // A leaf names one of the tile's polygons; any other node the count of nodes to skip.
        if (node.i >= 0 ? node.i >= h.polyCount : node.i < -kMost || i - node.i > h.bvNodeCount)
            return false;
    }
    return true;
}

std::filesystem::path NavTileCache::File() {
    const std::filesystem::path& root = Resources::Root();
    static const std::string name = "Navigation." + ProgramName() + ".cache";
    return root.empty() ? std::filesystem::path() : root / name;
}

uint64_t NavTileCache::KeyOf(const NavMeshBuildSettings& settings, int tx, int tz,
                             const std::vector<const NavPrism*>& surfaces,
                             const std::vector<const NavPrism*>& obstacles) {
    std::string in;
    in.reserve(64 + (surfaces.size() + obstacles.size()) * 48);
    Put(in, BuilderStamp());
    Put(in, settings.agentRadius);
    Put(in, settings.agentHeight);
    Put(in, settings.agentClimb);
    Put(in, settings.cellSize);
    Put(in, settings.cellHeight);
    Put(in, settings.tileCells);
    Put(in, tx);
    Put(in, tz);
    auto shapes = [&in](const std::vector<const NavPrism*>& list) {
        Put(in, static_cast<uint32_t>(list.size()));
        for (const NavPrism* p : list) {
            Put(in, static_cast<int32_t>(p->kind));
            Put(in, p->center.x);
            Put(in, p->center.y);
            Put(in, p->axisX.x);
            Put(in, p->axisX.y);
            Put(in, p->half.x);
            Put(in, p->half.y);
            Put(in, p->radius);
            Put(in, p->bottom);
            Put(in, p->top);
        }
    };
    shapes(surfaces);
    shapes(obstacles);
    return CacheChecksum(in);
}

bool NavTileCache::Find(uint64_t key, int tx, int tz, int maxPolygons, NavTileData& tile) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    EnsureRead(s);
    auto it = s.tiles.find(key);
    if (it == s.tiles.end())
        return false;
    Tile& t = it->second;
    if (!t.bytes.empty() ? !IsWholeNavTile(reinterpret_cast<const unsigned char*>(t.bytes.data()),
                                           t.bytes.size(), tx, tz, maxPolygons) ||
                               t.polygons != PolygonsOf(t.bytes)
                         : t.polygons != 0) {
        s.tiles.erase(it);
        return false;
    }
    tile = NavTileData{};
    if (!t.bytes.empty()) {
        tile.data =
            static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.bytes.size()), DT_ALLOC_PERM));
        if (!tile.data)
            return false;
        std::memcpy(tile.data, t.bytes.data(), t.bytes.size());
        tile.size = static_cast<int>(t.bytes.size());
    }
    tile.polygons = t.polygons;
    t.lastUse = ++s.uses;
    ++s.found;
    return true;
}

void NavTileCache::Add(uint64_t key, const NavTileData& tile) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    EnsureRead(s);
    Tile t;
    if (tile.data && tile.size > 0)
        t.bytes.assign(reinterpret_cast<const char*>(tile.data), static_cast<size_t>(tile.size));
    t.polygons = tile.polygons;
    t.lastUse = ++s.uses;
    s.tiles[key] = std::move(t);
    s.changed = true;
}

void NavTileCache::Save() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.changed || s.file.empty())
        return;
    s.changed = false;
    ReplaceFile(s.file, Encode(s.tiles));
}

void NavTileCache::Clear() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.tiles.clear();
    s.read = false;
    s.changed = false;
    s.file.clear();
    s.found = 0;
}

uint64_t NavTileCache::found() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.found;
}

} // namespace engine
