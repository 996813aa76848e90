#include "support/TempAssets.h"

#include "game/core/ObjectPool.h"
#include "game/core/Singleton.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace engine;
using game::ObjectPool;

namespace {

struct ObjectPoolTest : ::testing::Test {
    Engine engine;
    testing_support::TempAssets assets;
    LogCapture log;
    ObjectPool& pool = ObjectPool::Instance();
    GameObject* parent = GameObject::Create("parent");

    ObjectPoolTest() {
        RegisterEngineComponents();
        assets.Write("Prefab/garden/cocoa.json",
                     R"({"name": "cocoa", "position": [1, 2, 3], "euler": [0, 45, 0]})");
        assets.Write("Prefab/Fx/money.json", R"({"name": "money"})");
        pool.Init();
    }
    ~ObjectPoolTest() override { game::ResetAllSingletons(); }
};

} // namespace

TEST_F(ObjectPoolTest, RecycledCopyIsHandedOutAgainReattachedResetAndActive) {
    GameObject* a = pool.Get("garden", "cocoa", parent, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "cocoa(Clone)");
    EXPECT_EQ(engine.Find("Pool")->childCount(), 0u);
    pool.Recycle(a, true);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->parent(), pool.poolTrans);

    GameObject* other = GameObject::Create("other");
    GameObject* b = pool.Get("garden", "cocoa", other, true);
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->parent(), other);
    EXPECT_EQ(b->transform().localPosition(), glm::vec3(0));
    EXPECT_EQ(b->transform().localEulerAngles(), glm::vec3(0));
    EXPECT_TRUE(b->activeSelf());
}

TEST_F(ObjectPoolTest, ParkedCopiesComeBackFirstParkedFirst) {
    GameObject* a = pool.Get("garden", "cocoa", parent, false);
    GameObject* b = pool.Get("garden", "cocoa", parent, false);
    pool.Recycle(a, false);
    pool.Recycle(b, false);
    EXPECT_EQ(a->parent(), parent) << "kept under its parent without the reset";
    EXPECT_EQ(pool.Get("garden", "cocoa", parent, false), a);
    EXPECT_EQ(pool.Get("garden", "cocoa", parent, false), b);
}

TEST_F(ObjectPoolTest, FirstParkedFirstOutHoldsWhileTheParkedListWrapsAndGrows) {
    std::vector<GameObject*> c;
    for (int i = 0; i < 7; ++i)
        c.push_back(pool.Get("garden", "cocoa", parent, false));
    // Park and take back in a pattern that moves the front along, wraps the list past its end
    // and then makes it grow while the front sits in the middle.
    for (int i : {0, 1, 2})
        pool.Recycle(c[i], true);
    EXPECT_EQ(pool.Get("garden", "cocoa", parent, false), c[0]);
    EXPECT_EQ(pool.Get("garden", "cocoa", parent, false), c[1]);
    for (int i : {3, 4, 5, 0, 1, 6})
        pool.Recycle(c[i], true);
    std::vector<GameObject*> handedOut;
    for (int i = 0; i < 7; ++i)
        handedOut.push_back(pool.Get("garden", "cocoa", parent, false));
    EXPECT_EQ(handedOut, (std::vector<GameObject*>{c[2], c[3], c[4], c[5], c[0], c[1], c[6]}));
    EXPECT_EQ(pool.poolDic["cocoa(Clone)"].size(), 0u);
}

TEST_F(ObjectPoolTest, PlacementWithoutResetKeepsTemplateOrParkedWorldPlacement) {
    parent->transform().SetLocalPosition({10, 0, 0});
    GameObject* fresh = pool.Get("garden", "cocoa", parent, false);
    EXPECT_EQ(fresh->transform().localPosition(), glm::vec3(1, 2, 3))
        << "template's local placement";
    fresh->transform().SetPosition({-4, 0, 7});
    pool.Recycle(fresh, true);
    GameObject* elsewhere = GameObject::Create("elsewhere");
    elsewhere->transform().SetLocalPosition({0, 5, 0});
    GameObject* again = pool.Get("garden", "cocoa", elsewhere, false);
    EXPECT_NEAR(again->transform().position().x, -4, 1e-5);
    EXPECT_NEAR(again->transform().position().z, 7, 1e-5);
}

TEST_F(ObjectPoolTest, MissingTemplateLogsEveryRequestAndCachesNothing) {
    EXPECT_EQ(pool.Get("garden", "nothing", parent, true), nullptr);
    EXPECT_EQ(pool.Get("garden", "nothing", parent, true), nullptr);
    EXPECT_EQ(log.Count("Failed Load_UIPrefab from Prefab/garden/nothing"), 2);
    EXPECT_EQ(pool.GODic.count("nothing"), 0u);
}

TEST_F(ObjectPoolTest, TemplateCacheIsKeyedByBareName) {
    GameObject* first = pool.Get("Fx", "money", parent, true);
    ASSERT_NE(first, nullptr);
    // Another folder's "money" gets the template already loaded, without touching the disk.
    GameObject* second = pool.Get("MainRoad", "money", parent, true);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

namespace {

// Writes down when it wakes and starts, and where its object stands then.
struct WakeProbe : engine::Component {
    static inline std::vector<std::string> calls;
    std::string TypeName() const override { return "WakeProbe"; }
    void Awake() override { calls.push_back("Awake under " + gameObject()->parent()->name); }
    void OnEnable() override { calls.push_back("OnEnable"); }
    void Start() override { calls.push_back("Start"); }
};

} // namespace

// Copies made ahead of need neither wake nor start while they wait; handed out, one wakes under
// its new parent at the template's own placement and starts in the next frame, as a copy made
// there and then does, and copies parked by play still come back first.
TEST_F(ObjectPoolTest, PrewarmedCopiesWaitUnwokenAndWakeWhereTheyAreHandedOut) {
    ComponentRegistry::Register<WakeProbe>("WakeProbe", {});
    assets.Write(
        "Prefab/garden/tree.json",
        R"({"name": "tree", "position": [1, 2, 3], "components": [{"type": "WakeProbe"}]})");
    WakeProbe::calls.clear();
    ASSERT_TRUE(pool.Prewarm("garden", "tree", 2));
    EXPECT_EQ(pool.SpareCount("tree"), 2u);
    EXPECT_FALSE(pool.Prewarm("garden", "nothing", 1));
    engine.Step(1.0f / 60);
    EXPECT_TRUE(WakeProbe::calls.empty());
    EXPECT_TRUE(pool.poolDic["tree(Clone)"].empty()) << "spares are not parked copies";

    parent->transform().SetLocalPosition({10, 0, 0});
    GameObject* a = pool.Get("garden", "tree", parent, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "tree(Clone)");
    EXPECT_EQ(a->parent(), parent);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(pool.SpareCount("tree"), 1u);
    EXPECT_EQ(WakeProbe::calls, (std::vector<std::string>{"Awake under parent", "OnEnable"}));
    engine.Step(1.0f / 60);
    EXPECT_EQ(WakeProbe::calls.back(), "Start");

    pool.Recycle(a, true);
    EXPECT_EQ(pool.Get("garden", "tree", parent, false), a);
    EXPECT_EQ(pool.SpareCount("tree"), 1u);
    EXPECT_TRUE(pool.Prewarm("garden", "tree", 1)) << "already enough waiting: nothing is made";
    EXPECT_EQ(pool.SpareCount("tree"), 1u);
}

// The dump lists a template's parking place once a copy of it has been put away, as it always
// has, however many copies were made ahead or handed out before.
TEST_F(ObjectPoolTest, DumpListsAParkingPlaceOnlyOnceACopyHasBeenPutAway) {
    auto parked = [this] {
        nlohmann::json out;
        pool.Dump(out);
        return out["parked"];
    };
    ASSERT_TRUE(pool.Prewarm("garden", "cocoa", 3));
    GameObject* a = pool.Get("garden", "cocoa", parent, false);
    GameObject* b = pool.Get("Fx", "money", parent, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(parked(), nlohmann::json::object());

    pool.Recycle(a, true);
    EXPECT_EQ(parked(), (nlohmann::json{{"cocoa(Clone)", 1}}));
    EXPECT_EQ(pool.Get("garden", "cocoa", parent, false), a);
    EXPECT_EQ(parked(), (nlohmann::json{{"cocoa(Clone)", 0}}))
        << "a parking place emptied again is still listed";
}
