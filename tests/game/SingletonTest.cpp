/*
 * Exercises two ways of sharing a single instance: a plain object built on first request, and a
 * scene component that is searched for and, if absent, created on an object of its own. The scene
 * cases run in a fresh engine with its log captured, and check that a duplicate takes itself away
 * while the first stays in use. The last test starts a real session, asks for managers before the
 * first frame, then steps once to see that start-up keeps those same objects.
 */
#include "support/Session.h"

#include "game/core/Singleton.h"
#include "game/core/SingletonComponent.h"
#include "game/currency/CurrencyMgr.h"
#include "game/world/BattleMgr.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

// A plain singleton that counts how often it is built.
class Ledger : public Singleton<Ledger> {
public:
    static inline int constructed = 0;
    Ledger() { ++constructed; }
    int entries = 0;
};

// A scene singleton of its own, so the tests own every instance of it.
class Jukebox : public SingletonComponent<Jukebox> {};

struct SingletonComponentTest : ::testing::Test {
    engine::Engine engine;
    engine::LogCapture log;

    // Looks at root objects alone, so a match deeper in the tree isn't counted, and skips roots
    // already marked destroyed. Each comparison adds 0 or 1.
    int ObjectsNamed(const std::string& name) const {
        int n = 0;
        for (auto& root : engine.roots())
            n += !root->destroyed() && root->name == name;
        return n;
    }
};

} // namespace

TEST(SingletonTest, InstanceIsBuiltOnceAndThenHandedBackEveryTime) {
    // An instance left from earlier in the process would keep the count at 0 after the next line,
    // so it is dropped first.
    ResetAllSingletons();
    Ledger::constructed = 0;
    Ledger& first = Ledger::Instance();
    first.entries = 7;
    Ledger& second = Ledger::Instance();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.entries, 7);
    EXPECT_EQ(Ledger::constructed, 1);
    ResetAllSingletons();
}

TEST_F(SingletonComponentTest, InstanceWithNoneInTheSceneMakesAnObjectNamedAfterTheClass) {
    ASSERT_EQ(ObjectsNamed("Jukebox"), 0);
    Jukebox* made = Jukebox::Instance();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->gameObject(), nullptr);
    EXPECT_EQ(made->gameObject()->name, "Jukebox");
    EXPECT_EQ(made->gameObject()->parent(), nullptr);
    EXPECT_EQ(Jukebox::Instance(), made);
    EXPECT_EQ(ObjectsNamed("Jukebox"), 1) << "the second call finds the first object";
    EXPECT_FALSE(log.Contains("has instance destory Jukebox"));
}

TEST_F(SingletonComponentTest, ASecondOneThatWakesRemovesItselfAndItsObject) {
    Jukebox* first = Jukebox::Instance();
    engine::GameObject* extra = engine::GameObject::Create("SpareJukebox");
    // The child shows that the whole object goes, children included, and not just the component.
    engine::GameObject::Create("Cable", extra);
    extra->AddComponent<Jukebox>(); // gone by the time the call returns

    EXPECT_EQ(ObjectsNamed("SpareJukebox"), 0);
    EXPECT_EQ(engine.Find("SpareJukebox/Cable"), nullptr);
    EXPECT_EQ(Jukebox::Instance(), first);
    EXPECT_FALSE(first->destroyed());
    EXPECT_TRUE(first->gameObject()->activeInHierarchy());
    const auto lines = log.Lines();
    int warnings = 0;
    for (const auto& line : lines)
        if (line.text == "has instance destory Jukebox") {
            EXPECT_EQ(line.level, engine::Log::Level::Warning);
            ++warnings;
        }
    EXPECT_EQ(warnings, 1);
}

TEST_F(SingletonComponentTest, ASecondOneMadeDuringAFrameIsGoneAfterIt) {
    Jukebox* first = Jukebox::Instance();
    // Something in play adds the duplicate from its own update.
    struct Spawner : engine::Component {
        // Without the flag each further update would add another duplicate, and the test expects
        // exactly one warning.
        void Update() override {
            if (!done)
                engine::GameObject::Create("LateJukebox")->AddComponent<Jukebox>();
            done = true;
        }
        bool done = false;
    };
    engine::GameObject::Create("Stage")->AddComponent<Spawner>();
    engine.Step(testing_support::kFrame);
    EXPECT_EQ(ObjectsNamed("LateJukebox"), 0);
    EXPECT_EQ(Jukebox::Instance(), first);
    EXPECT_EQ(log.Count("has instance destory Jukebox"), 1);
}

// A scene component that wakes before start-up may already ask a manager for itself.
TEST(ManagerBeforeStartupTest, IsKeptAndStillInitialisedInItsTurn) {
    auto session = testing_support::StartSession();
    ASSERT_NE(session, nullptr);
    CurrencyMgr* early = &CurrencyMgr::Instance();
    BattleMgr& battle = BattleMgr::Instance();
    engine::GameObject* road = engine::GameObject::Create("MainRoad");
    battle.MainRoad = road;
    // Stored only after the currency manager exists, so a balance of 120 can't come from its
    // construction; it has to be read during the step below.
    session->store().SetInt("Gold", 120);

    session->Step(testing_support::kFrame);

    EXPECT_EQ(&CurrencyMgr::Instance(), early);
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 120) << "Init read the store at its place";
    EXPECT_EQ(&BattleMgr::Instance(), &battle);
    EXPECT_EQ(BattleMgr::Instance().MainRoad, road)
        << "a manager built again would have made its own road root";
    EXPECT_EQ(BattleMgr::Instance().state, BattleState::Game);
}
