// Where the pads lie in the world the game builds. A pad charges whoever stands still on it, so
// none may lie where the player stands for something else (another pad, a shelf's stocking zone,
// a counter's work zone, a pickup's sign zone, the intake's drop zone), nor so near that the
// player's body reaches both at once.
#include "support/Session.h"

#include "game/factory/DisintegratorControl.h"
#include "game/factory/DisplaySignTrigger.h"
#include "game/factory/FactoryLockTrigger.h"
#include "game/factory/FactoryLockTriggerNormal.h"
#include "game/factory/FactoryMgr.h"
#include "game/factory/FactoryUnLockTrigger.h"
#include "game/factory/MoldControl.h"
#include "game/factory/ProcessControl.h"
#include "game/factory/RoasterTrigger.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/market/CounterLockTrigger.h"
#include "game/market/CounterOne.h"
#include "game/market/CounterworkTrigger.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/DisplayGoodsRoot.h"
#include "game/market/DisplayGoodsSignTrigger.h"
#include "game/market/MarketMgr.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::kFrame;

// The player's body is a capsule of radius 0.3: two areas closer than its width can both hold it.
constexpr float kPlayerWidth = 0.6f;

// The floor area of one trigger box, as its four corners in order round it.
struct Area {
    std::string name;
    bool pad = false;
    std::array<glm::vec2, 4> corners;
    // A pad: what it buys, when that has a zone of its own (a shelf, a counter). A zone: what it
    // belongs to.
    const engine::GameObject* station = nullptr;
};

std::string PathOf(const engine::GameObject* go) {
    std::string path = go->name;
    for (const engine::GameObject* p = go->parent(); p && p->parent(); p = p->parent())
        path = p->name + "/" + path;
    return path;
}

Area AreaOf(const engine::GameObject* go, bool pad, const engine::GameObject* station) {
    Area a{PathOf(go), pad, {}, station};
    const auto* box = go->GetComponent<engine::BoxCollider>();
    EXPECT_NE(box, nullptr) << a.name << " has no box";
    if (!box)
        return a;
    const engine::WorldShape s = box->worldShape();
    const glm::vec2 c(s.center.x, s.center.z);
    const glm::vec2 x = s.axisX * s.halfExtents.x, z = s.axisZ() * s.halfExtents.z;
    a.corners = {c - x - z, c + x - z, c + x + z, c - x + z};
    return a;
}

bool SeparatedAlong(const Area& a, const Area& b, const glm::vec2& axis) {
    float aLo = 1e9f, aHi = -1e9f, bLo = 1e9f, bHi = -1e9f;
    for (const glm::vec2& p : a.corners)
        aLo = std::min(aLo, glm::dot(p, axis)), aHi = std::max(aHi, glm::dot(p, axis));
    for (const glm::vec2& p : b.corners)
        bLo = std::min(bLo, glm::dot(p, axis)), bHi = std::max(bHi, glm::dot(p, axis));
    return aHi <= bLo || bHi <= aLo;
}

float PointToSegment(const glm::vec2& p, const glm::vec2& s0, const glm::vec2& s1) {
    const glm::vec2 d = s1 - s0;
    const float t = std::clamp(glm::dot(p - s0, d) / std::max(glm::dot(d, d), 1e-12f), 0.0f, 1.0f);
    return glm::distance(p, s0 + t * d);
}

// How far apart two areas are on the floor; 0 when they share some of it.
float Gap(const Area& a, const Area& b) {
    bool apart = false;
    for (const Area* r : {&a, &b})
        for (int i = 0; i < 2; ++i)
            apart = apart || SeparatedAlong(a, b, r->corners[i + 1] - r->corners[i]);
    if (!apart)
        return 0.0f;
    float gap = 1e9f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            gap = std::min(gap, PointToSegment(a.corners[i], b.corners[j], b.corners[(j + 1) % 4]));
            gap = std::min(gap, PointToSegment(b.corners[j], a.corners[i], a.corners[(i + 1) % 4]));
        }
    return gap;
}

// Every pad and every zone where the player stands to do something, active now or only later,
// found in what the managers built.
struct Areas {
    std::vector<Area> all;

    void Walk(const engine::GameObject* go) {
        using namespace game;
        const engine::GameObject* parent = go->parent();
        if (go->GetComponent<CocoaBaseTrigger>() || go->GetComponent<FactoryLockTrigger>() ||
            go->GetComponent<FactoryLockTriggerNormal>() || go->GetComponent<RoasterTrigger>() ||
            go->GetComponent<MoldControl>() || go->GetComponent<ProcessControl>() ||
            go->GetComponent<disintegratorControl>() || go->GetComponent<CounterupLvTrigger>())
            all.push_back(AreaOf(go, true, nullptr));
        // A shelf's pad is its child "sign"; a counter's is its child "Lock".
        if (go->GetComponent<DisplayGoodsSignTrigger>() || go->GetComponent<CounterLockTrigger>())
            all.push_back(AreaOf(go, true, parent));
        // The stocking zone is the shelf's "chocolateRoot"; the work zone "UnLock/work".
        if (go->GetComponent<DisplayGoodsRoot>())
            all.push_back(AreaOf(go, false, parent));
        if (go->GetComponent<CounterworkTrigger>())
            all.push_back(AreaOf(go, false, parent ? parent->parent() : nullptr));
        if (go->GetComponent<DisplaySignTrigger>() || go->GetComponent<FactoryUnLockTrigger>())
            all.push_back(AreaOf(go, false, nullptr));
        for (const auto& child : go->children())
            Walk(child.get());
    }
};

struct PadPlacement : ::testing::Test {
    std::unique_ptr<app::GameSession> session;

    // Every tree planted (the sixth still for sale), so that all six base volumes stand where
    // the garden puts them; lines, shelves and counters are all built at start, shown or not.
    Areas Build() {
        session = testing_support::StartSession();
        EXPECT_NE(session, nullptr);
        Areas areas;
        if (!session)
            return areas;
        session->store().SetInt("GARDENLV", 5);
        session->Step(kFrame);
        session->Step(kFrame);
        for (const engine::GameObject* tree : game::GardenMgr::Instance().cocoaBase)
            areas.Walk(tree);
        for (const engine::GameObject* root :
             {game::FactoryMgr::Instance().Factory, game::MarketMgr::Instance().Market,
              game::MarketMgr::Instance().CheckOut}) {
            EXPECT_NE(root, nullptr);
            if (root)
                areas.Walk(root);
        }
        return areas;
    }
};

} // namespace

TEST_F(PadPlacement, NoPadLiesWithinReachOfAnotherPadOrOfAPlaceThePlayerStandsForSomethingElse) {
    const Areas areas = Build();
    const auto count = [&](bool pad) {
        return std::count_if(areas.all.begin(), areas.all.end(),
                             [pad](const Area& a) { return a.pad == pad; });
    };
    // Six trees, the intake, four lines, the roaster, five molds, five process stations, the
    // disintegrator, sixteen shelves and two counters with their upgrade pads.
    ASSERT_EQ(count(true), 6 + 1 + 4 + 1 + 5 + 5 + 1 + 16 + 2 + 2);
    // Sixteen stocking zones, two work zones, five sign zones and the drop zone.
    ASSERT_EQ(count(false), 16 + 2 + 5 + 1);

    std::ostringstream faults;
    for (size_t i = 0; i < areas.all.size(); ++i)
        for (size_t j = i + 1; j < areas.all.size(); ++j) {
            const Area& a = areas.all[i];
            const Area& b = areas.all[j];
            if (!a.pad && !b.pad)
                continue;
            // A pad may lie over the zone of what it buys: the two are never there together,
            // and the buyer is meant to find itself in it (a bought shelf puts the player at its
            // stand point to stock at once, a bought counter at its till).
            const Area& pad = a.pad ? a : b;
            const Area& other = a.pad ? b : a;
            if (!other.pad && pad.station && pad.station == other.station)
                continue;
            const float gap = Gap(a, b);
            if (gap < kPlayerWidth - 1e-3f)
                faults << "\n  " << a.name << " and " << b.name
                       << (gap == 0.0f ? " overlap" : " are " + std::to_string(gap) + " apart");
        }
    EXPECT_TRUE(faults.str().empty())
        << "closer than the player's width (" << kPlayerWidth << "):" << faults.str();
}
