/*
 * Boots the whole game in a test session and checks where start-up leaves it: the state machine,
 * the open windows, the log, the platform options and the wallet. Creating the session wakes the
 * scene, and the first step then builds the world and enters play, so a test that wants to
 * influence start-up must act before the session is created (platform options, asset files) or
 * between creation and that step (stored gold). Later tests drive further state switches on a
 * booted game, and the last one removes an asset to see start-up stop part way.
 */
#include "support/Session.h"

#include "game/boot/GameStateMgr.h"
#include "game/core/Send.h"
#include "game/currency/CurrencyMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/ui/LoadingWindow.h"
#include "game/ui/WindowMgr.h"
#include "game/world/BattleMgr.h"
#include "game/world/PlayerMgr.h"

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace game;
using testing_support::kFrame;

namespace {

// Counts how often the object it sits on is switched on and off.
struct EnableCounter : engine::Component {
    int enables = 0;
    int disables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

struct StartupTest : ::testing::Test {
    engine::LogCapture log; // before the session: the scene wakes while it is created
    std::unique_ptr<app::GameSession> session;

    // Loads the game and runs its first frame, in which the whole world is built.
    void Boot() {
        session = testing_support::StartSession();
        ASSERT_NE(session, nullptr);
        session->Step(kFrame);
    }

    // A line counts only if both its level and its whole text match, so the same words logged at
    // another level don't.
    int CountAt(engine::Log::Level level, const std::string& text) const {
        int n = 0;
        for (const auto& line : log.Lines())
            n += line.level == level && line.text == text;
        return n;
    }
};

} // namespace

TEST_F(StartupTest, FirstFrameEndsInPlayWithOnlyTheHudOpen) {
    Boot();
    const GameStateMgr& states = GameStateMgr::Instance();
    EXPECT_EQ(states.curState, GameState::Battle);
    EXPECT_EQ(states.preState, GameState::Loading);
    EXPECT_EQ(WindowMgr::Instance().openList, std::vector<std::string>{"BattleWindow"});
    ASSERT_NE(BattleWindow::Instance(), nullptr);
    EXPECT_TRUE(BattleWindow::Instance()->hasOpen);
    EXPECT_TRUE(BattleWindow::Instance()->gameObject()->activeInHierarchy());
    EXPECT_EQ(BattleMgr::Instance().state, BattleState::Game);
    EXPECT_TRUE(PlayerMgr::Instance().canMove);
    EXPECT_EQ(session->FailedStartupStep(), "");
}

TEST_F(StartupTest, LoadingWindowIsClosedAndNoLongerListensForProgress) {
    Boot();
    LoadingWindow* loading = LoadingWindow::Instance();
    ASSERT_NE(loading, nullptr) << "the loading window was made during start-up";
    EXPECT_FALSE(loading->hasOpen);
    EXPECT_FALSE(loading->gameObject()->activeSelf());
    EXPECT_FALSE(loading->listening());
    // No list at all and an empty list both mean that nobody listens, so either is accepted.
    const Send::Listeners* listeners = Send::Instance().ListenersOf(SendType::LoadingProgress);
    EXPECT_TRUE(listeners == nullptr || listeners->empty());
}

TEST_F(StartupTest, LoadingWindowListensForProgressOnlyWhileOpen) {
    Boot();
    // Reads the list afresh on each call and treats a missing one as 0 listeners.
    const auto listeners = [] {
        const Send::Listeners* list = Send::Instance().ListenersOf(SendType::LoadingProgress);
        return list ? list->size() : 0u;
    };
    // Two rounds, because a listener left behind by the first would show as a count of 2 when the
    // window opens again.
    for (int round = 0; round < 2; ++round) {
        GameStateMgr::Instance().SwitchState(GameState::Loading);
        EXPECT_TRUE(LoadingWindow::Instance()->listening());
        EXPECT_EQ(listeners(), 1u);
        GameStateMgr::Instance().SwitchState(GameState::Battle);
        EXPECT_FALSE(LoadingWindow::Instance()->listening());
        EXPECT_EQ(listeners(), 0u);
    }
}

TEST_F(StartupTest, StartupLogsItsStepsInOrderAndNoError) {
    Boot();
    const std::vector<std::string> texts = log.Texts();
    // Gives the index of the first line with exactly this text, or the number of lines when there
    // is none; the loop below relies on that to spot a missing line.
    const auto at = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) - texts.begin();
    };
    // The row count follows the prefix, so this line can't be matched whole. Searching backwards
    // from position 0 matches only at the very start of the text.
    const auto tableEnd = std::find_if(texts.begin(), texts.end(),
                                       [](const std::string& t) {
                                           return t.rfind("LoadTable:<shop> end !!! cnt:", 0) == 0;
                                       }) -
                          texts.begin();
    const std::vector<std::ptrdiff_t> order = {
        at(" Launch Awake Begin......"), at(" VexFrameWork Version:0.1.7"),
        at("LoadTable:<shop> start ..."), tableEnd, at("inter")};
    // Has to come before the sort check: a missing last line would get the highest index and still
    // look sorted. It also guarantees that tableEnd is a real index when it is used below.
    for (std::size_t i = 0; i < order.size(); ++i)
        ASSERT_LT(order[i], static_cast<std::ptrdiff_t>(texts.size()))
            << "line " << i << " missing";
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // Cuts off the prefix and reads the number after it, so an empty shop table fails even though
    // its end line was logged.
    EXPECT_GT(
        std::stoi(texts[tableEnd].substr(std::string("LoadTable:<shop> end !!! cnt:").size())), 0);
    for (const auto& line : log.Lines())
        EXPECT_NE(line.level, engine::Log::Level::Error) << line.text;
}

TEST_F(StartupTest, WakingSetsTheRunTimeOptions) {
    // Values that differ from the expected ones, set before the session exists, so the checks
    // can't pass on settings that were already right. No frame is stepped: waking alone has to
    // change them.
    engine::Platform::SetCulture("de-DE");
    engine::Platform::SetSleepTimeout(30);
    engine::Platform::SetVSyncCount(1);
    session = testing_support::StartSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(engine::Platform::Culture(), "en-US");
    EXPECT_EQ(engine::Platform::SleepTimeout(), engine::Platform::NeverSleep);
    EXPECT_EQ(engine::Platform::VSyncCount(), 0);
}

namespace {

struct GoldCase {
    const char* name;
    // An optional keeps "nothing stored" apart from a stored 0: the first gives the starting 50,
    // the second must stay 0.
    std::optional<int> stored; // none: a fresh store
    int expected;
};

class StartupGoldTest : public StartupTest, public ::testing::WithParamInterface<GoldCase> {};

} // namespace

TEST_P(StartupGoldTest, WalletShowsTheStoredBalanceOrFiftyOnAFreshStore) {
    session = testing_support::StartSession();
    ASSERT_NE(session, nullptr);
    // Must happen between creating the session, which provides the store, and the first step, in
    // which the wallet reads it.
    if (GetParam().stored)
        session->store().SetInt("Gold", *GetParam().stored);
    session->Step(kFrame);
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Stores, StartupGoldTest,
                         ::testing::Values(GoldCase{"Fresh", std::nullopt, 50},
                                           GoldCase{"Saved", 120, 120}, GoldCase{"SavedZero", 0, 0},
                                           GoldCase{"SavedNegative", -7, -7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, SwitchingToPlayAgainReopensTheHudAndStartsPlayAgain) {
    Boot();
    BattleWindow* hud = BattleWindow::Instance();
    ASSERT_NE(hud, nullptr);
    auto* counter = hud->gameObject()->AddComponent<EnableCounter>();
    // Taken after adding the component, since being added to an active object may itself count as
    // an enable; only the increase from here matters.
    const int enablesBefore = counter->enables;
    // Turned off by hand so that finding it on again proves that play was really restarted.
    PlayerMgr::Instance().canMove = false;
    // Drops the lines of the boot, so the counts below belong to the second switch alone.
    log.Clear();

    GameStateMgr::Instance().SwitchState(GameState::Battle);

    EXPECT_EQ(CountAt(engine::Log::Level::Error, "The Same State, Please Check Code"), 1);
    EXPECT_EQ(counter->disables, 1) << "closed";
    EXPECT_EQ(counter->enables, enablesBefore + 1) << "and opened again";
    EXPECT_TRUE(hud->hasOpen);
    EXPECT_EQ(WindowMgr::Instance().openList, std::vector<std::string>{"BattleWindow"});
    // The reopened HUD asks for an advert, then play starts again.
    EXPECT_EQ(log.Count("inter"), 2);
    EXPECT_TRUE(PlayerMgr::Instance().canMove);
    EXPECT_EQ(GameStateMgr::Instance().curState, GameState::Battle);
    // The repeated switch is reported as an error yet still carried out, so the previous state
    // becomes Battle as well.
    EXPECT_EQ(GameStateMgr::Instance().preState, GameState::Battle);
}

namespace {
class UndefinedStateTest : public StartupTest, public ::testing::WithParamInterface<int> {};
} // namespace

TEST_P(UndefinedStateTest, IsLoggedByNumberAndOpensNothing) {
    Boot();
    log.Clear();
    GameStateMgr::Instance().SwitchState(static_cast<GameState>(GetParam()));
    EXPECT_EQ(CountAt(engine::Log::Level::Error, "Undefined:" + std::to_string(GetParam())), 1);
    // Every switch first closes the state windows; a state with no window opens none.
    EXPECT_TRUE(WindowMgr::Instance().openList.empty());
    EXPECT_FALSE(LoadingWindow::Instance()->hasOpen);
    EXPECT_EQ(log.Count("inter"), 0);
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, UndefinedStateTest, ::testing::Values(-1, 5, 42),
                         [](const auto& info) {
                             // Test names may not contain a minus sign, so -1 becomes "Minus1"
                             // while 42 stays "42".
                             return info.param < 0 ? "Minus" + std::to_string(-info.param)
                                                   : std::to_string(info.param);
                         });

namespace {
// The switch to play closes the loading window whatever group its template gives it.
class LoadingGroupTest : public StartupTest, public ::testing::WithParamInterface<int> {};
} // namespace

TEST_P(LoadingGroupTest, LoadingWindowIsClosedByTheSwitchToPlay) {
    // The test edits a copy, which leaves the packaged template untouched for other tests. The
    // copy is local to this body while the session belongs to the fixture and would outlive it,
    // hence the explicit reset at the end.
    testing_support::TempAssets assets;
    testing_support::CopyGameAssets(assets.dir());
    const auto file = assets.dir() / "ui" / "Win_LoadingWindow.json";
    nlohmann::json window = nlohmann::json::parse(std::ifstream(file));
    bool found = false;
    for (auto& component : window["components"])
        if (component["type"] == "WindowInfo") {
            component["group"] = GetParam();
            found = true;
        }
    // Without this a template with no WindowInfo would be written back unchanged and the test
    // would run on the original group.
    ASSERT_TRUE(found);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the session reads it.
    std::ofstream(file) << window.dump(2);

    session = testing_support::StartSession({}, assets.dir());
    ASSERT_NE(session, nullptr);
    session->Step(kFrame);
    ASSERT_NE(LoadingWindow::Instance(), nullptr);
    // Confirms that the edited copy was the one loaded.
    EXPECT_EQ(LoadingWindow::Instance()->windowInfo().group, GetParam());
    EXPECT_FALSE(LoadingWindow::Instance()->hasOpen);
    EXPECT_EQ(WindowMgr::Instance().openList, std::vector<std::string>{"BattleWindow"});
    session.reset(); // before its assets go
}

// The end of the range is excluded, so this runs groups 0, 1, 2, 3 and 4.
INSTANTIATE_TEST_SUITE_P(Groups, LoadingGroupTest, ::testing::Range(0, 5));

// A world that cannot be built is never played: start-up stops at the step that failed.
TEST(StartupFailureTest, MissingCharacterStopsStartUpInLoadingNamingTheStep) {
    testing_support::TempDir dir;
    const auto assets = dir / "assets";
    testing_support::CopyGameAssets(assets);
    // Only the character is taken away, so start-up can get as far as the player manager and must
    // name that step.
    std::filesystem::remove(assets / "Prefab" / "Player" / "Char.json");
    engine::LogCapture log;
    // Declared after the directory and the log, so it is destroyed before both when the test ends.
    auto session = testing_support::StartSession({}, assets);
    ASSERT_NE(session, nullptr);
    session->Step(testing_support::kFrame);
    EXPECT_FALSE(session->InPlay());
    EXPECT_EQ(session->FailedStartupStep(), "PlayerMgr");
    EXPECT_EQ(game::GameStateMgr::Instance().curState, game::GameState::Loading);
    EXPECT_TRUE(log.Contains("Failed Load_UIPrefab from Prefab/Player/Char"));
    EXPECT_FALSE(game::PlayerMgr::Instance().canMove);
}
