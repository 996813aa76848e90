// The whole world, run headless the way the game runs it.
//
//   BM_FinishedWorldFrame a frame of the world players reach: the store the built-in player
//                       leaves when everything there is to buy is bought (every worker hired,
//                       customers coming), booted and played on until the market has filled,
//                       the player standing still. Time and heap allocations (arena blocks
//                       included) per frame. The store is made once per run, by this program
//                       started again as the built-in player's whole game (see main below), so
//                       under callgrind that game runs at full speed. Its cases add things that
//                       only stand (/standing:1 100 colliders, /standing:2 10 navigation
//                       obstacles), whose frames should cost what the first case's do.
//   BM_FreshWorldFrame  a frame of a new player's world, idle: the garden's first tree and little
//                       else that moves. Time and heap allocations per frame.
//   BM_HarvestLoopFrame frames of play from a store with one tree and gold to spend: pods
//                       knocked off, flying into their crates and landing, full crates emptied,
//                       and the next tree bought on its pad every few seconds until the garden is
//                       complete. Heap allocations per frame and the most in any one frame; the
//                       pools are warm from start-up, so a purchase frame counts like any other.
//   BM_AutopilotFrame   frames of the built-in player playing from a fresh store (walking to a
//                       tree, knocking pods off, carrying crates, buying on the pads): time and
//                       heap allocations per frame.
//   BM_AutopilotMarketFrame frames of the built-in player from the market's opening: stocking,
//                       serving, buying on pads; time and heap allocations per frame.
//   BM_StartupToPlay    from nothing to the end of the first frame in play, on a store with
//                       everything bought (store opened, templates read, world built).
//
// Instructions per frame, counted by callgrind (exact, however busy the machine is): run
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/world.%p build/release/bench/world_bench
//       --benchmark_filter='BM_(Finished|Fresh)WorldFrame'
// (one command line; with the filter Frame, every frame benchmark). Each frame benchmark counts
// its frames, and only them, into a dump of its own, /tmp/world.<pid>.N, numbered in the order
// the benchmarks run; its "desc: Trigger:" line names the benchmark and the frame count. Divide
// the dump's "totals:" line (not "summary:", which also holds what ran before the counting) by
// that count:
//   awk '/^desc: Trigger/{n=$(NF-1)} /^totals:/{print FILENAME, $2/n}' /tmp/world.<pid>.[0-9]*
// The totals count every thread, the store's writer and the navigation tile builders too, whose
// work falls into the counted frames as the threads happen to run. The frame's own thread alone,
// the same in every run: the "engine::Engine::Step" line of
//   callgrind_annotate --inclusive=yes /tmp/world.<pid>.N
// divided by the same count.
#include "bench/support/AllocationCounter.h"
#include "bench/support/TempFolder.h"

#include "app/headless/GameSession.h"
#include "app/headless/autopilot/Autopilot.h"
#include "game/boot/GameBoot.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavTileCache.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/PrefStore.h"

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define WORLD_BENCH_CALLGRIND 1
#endif

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using bench_support::Allocations;
using bench_support::ReportAllocations;

constexpr float kDt = 1.0f / 60;
constexpr int kBootFrameLimit = 600;
constexpr int kSettleFrames = 240; // trees grown, tweens of start-up over
constexpr int kCountedFrames = 600;
// Seconds of play after booting the finished store before its frames are counted: customers
// walk in, queue and are served, and the hall holds as many as it does in a long session.
constexpr int kMarketFillFrames = 12000;
constexpr int kFinishedCountedFrames = 1200;
// The built-in player's whole game takes about two hours of play; a day is the limit.
constexpr int64_t kWholeGameFrameLimit = 86400 * 60;
// The argument that starts this program as the built-in player's whole game instead.
constexpr const char* kPlayWholeGame = "--play-whole-game";

using Keys = std::vector<std::pair<std::string, int>>;

// Everything bought that the game has today. Each area adds the keys that buy its part here.
Keys WorldKeys() {
    return {
        {"Gold", 100000},
        {"GARDENLV", 6},
        {"LOCKMONEY", 0},
        // The whole factory and the whole market.
        {"FACTORYLV", 5},
        {"ISLOCK1", 0},
        {"ISLOCK2", 0},
        {"ISLOCK3", 0},
        {"ISLOCK4", 0},
        {"ISLOCK5", 0},
        {"CHOCOLATENUM1", 6},
        {"CHOCOLATENUM2", 4},
        {"CHOCOLATENUM3", 3},
        {"CHOCOLATENUM4", 2},
        {"CHOCOLATENUM5", 1},
        {"COUNTERLV", 2},
    };
}

// A store at the market's opening: the first tree, line 1, its free shelf and counter bought,
// and gold for what comes next.
Keys MarketOpenKeys() {
    return {
        {"Gold", 2000},       {"GARDENLV", 1},         {"LOCKMONEY", 50},
        {"FACTORYLV", 1},     {"ISLOCK1", 0},          {"CHOCOLATENUM1", 1},
        {"CHOCOLATENUM2", 0}, {"CHOCOLATEMONEY1", 80}, {"CHOCOLATEMONEY2", 500},
        {"COUNTERLV", 1},
    };
}

// The start of the harvest loop: one tree, the second for sale, gold for the rest.
Keys HarvestStartKeys() {
    return {
        {"Gold", 100000},
        {"GARDENLV", 1},
        {"LOCKMONEY", 50},
    };
}

void WriteStore(const fs::path& file, const Keys& keys) {
    auto opened = engine::PrefStore::Open(file);
    if (!opened)
        return;
    for (auto& [key, value] : keys)
        opened.store->SetInt(key, value);
    opened.store->Commit();
}

// A store file with the keys, and the game booted on it into play.
struct World {
    bench_support::TempFolder folder{"world-bench"};
    std::unique_ptr<app::GameSession> session;
    std::string error;

    explicit World(const Keys& keys) {
        const fs::path file = folder.path() / "prefs.sqlite3";
        WriteStore(file, keys);
        Boot(file);
    }
    // On a copy of the store `from`, which stays as it is.
    explicit World(const fs::path& from) {
        const fs::path file = folder.path() / "prefs.sqlite3";
        std::error_code ec;
        if (!fs::copy_file(from, file, ec)) {
            error = "the store " + from.string() + " could not be copied: " + ec.message();
            return;
        }
        Boot(file);
    }
    void Boot(const fs::path& file) {
        engine::Log::SetConsole(false);
        app::SessionOptions options;
        options.savePath = file;
        options.assetRoot = game::DefaultAssetRoot("");
        session = app::GameSession::Create(options, error);
        if (!session)
            return;
        for (int f = 0; f < kBootFrameLimit && !session->InPlay(); ++f)
            session->Step(kDt);
        if (!session->InPlay()) {
            error = "start-up never reached play";
            session.reset();
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            session->Step(kDt);
    }
};

// The world booted on a store with `keys` and settled; none, with the benchmark skipped, when
// start-up fails.
template <class From>
std::unique_ptr<World> SettledWorld(benchmark::State& state, const From& from,
                                    int settleFrames = kSettleFrames) {
    auto world = std::make_unique<World>(from);
    if (!world->session) {
        state.SkipWithError(world->error.c_str());
        return nullptr;
    }
    world->Frames(settleFrames);
    return world;
}

// The built-in player's whole game on a new store at `file`, to its end: everything bought.
// Exit code 0 when it got there.
int PlayWholeGame(const fs::path& file) {
    engine::Log::SetConsole(false);
    app::SessionOptions options;
    options.savePath = file;
    options.assetRoot = game::DefaultAssetRoot("");
    std::string error;
    auto session = app::GameSession::Create(options, error);
    if (!session) {
        std::cerr << "world_bench: " << error << "\n";
        return 1;
    }
    std::ostream quiet(nullptr);
    app::Autopilot pilot(quiet);
    for (int64_t f = 0; f < kWholeGameFrameLimit && !pilot.finished(); ++f) {
        if (const auto playTime = session->PlayTime())
            pilot.BeforeFrame(*playTime);
        if (!pilot.finished())
            session->Step(kDt);
    }
    session->Finish();
    if (!pilot.finished()) {
        std::cerr << "world_bench: the built-in player did not buy everything in a day of play\n";
        return 1;
    }
    return 0;
}

// The store the built-in player leaves at the end of its whole game, made once per run by this
// program started again (a child that callgrind does not follow, so it plays at full speed).
// Empty, with the reason in `error`, when it could not be made.
const fs::path& FinishedStore(std::string& error) {
    static bench_support::TempFolder folder("world-bench-finished");
    static fs::path made;
    static std::string why;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const fs::path file = folder.path() / "finished.sqlite3";
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string program = n > 0 ? std::string(self, static_cast<size_t>(n)) : "";
        std::string arg = kPlayWholeGame;
        std::string where = file.string();
        char* argv[] = {program.data(), arg.data(), where.data(), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (program.empty() ||
            posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            why = "this program could not be started again to play the whole game";
        else if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            why = "the built-in player's whole game did not end with everything bought";
        else
            made = file;
    }
    error = why;
    return made;
}

// Under callgrind: `frames` frames into a dump of their own, named by `what` and the count.
template <class Frame> void CountInstructions(const char* what, int frames, Frame&& frame) {
#ifdef WORLD_BENCH_CALLGRIND
    // The benchmark library may run a benchmark more than once; its frames are counted once.
    static std::set<std::string> counted;
    if (!RUNNING_ON_VALGRIND || !counted.insert(what).second)
        return;
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < frames; ++i)
        frame();
    const std::string name = std::string(what) + ": " + std::to_string(frames) + " frames";
    CALLGRIND_DUMP_STATS_AT(name.c_str());
#else
    (void)what;
    (void)frames;
    (void)frame;
#endif
}

// Frames of a world with nobody at the joystick: instructions under callgrind, then time and
// allocations per frame.
void StandingFrames(benchmark::State& state, World& world, const char* what, int counted) {
    auto& session = *world.session;
    CountInstructions(what, counted, [&] { session.Step(kDt); });
    const long long before = Allocations();
    for (auto _ : state)
        session.Step(kDt);
    ReportAllocations(state, "allocs/frame", before);
    state.counters["components"] = static_cast<double>(session.engine().components().size());
}

// What the finished world is given besides, to show whether a frame's cost grows with things
// that only stand: nothing, 100 crates with solid box colliders, or 10 navigation obstacles,
// each set out in a grid beyond the world's far corner, where nobody walks.
enum Standing { kNothingMore, kStandingColliders, kStandingObstacles };
constexpr int kStandingFrames = 60; // the world plays on this long after they are set out

void SetOut(Standing what) {
    const int n = what == kStandingColliders ? 100 : what == kStandingObstacles ? 10 : 0;
    for (int i = 0; i < n; ++i) {
        engine::GameObject* go = engine::GameObject::Create("standing " + std::to_string(i));
        go->transform().SetLocalPosition(
            {300.0f + 3.0f * (i % 10), 0.0f, 300.0f + 3.0f * (i / 10)});
        if (what == kStandingColliders)
            go->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
        else
            go->AddComponent<engine::NavMeshObstacle>()->size = {2, 2, 2};
    }
}

void BM_FinishedWorldFrame(benchmark::State& state) {
    std::string error;
    const fs::path& store = FinishedStore(error);
    if (store.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto what = static_cast<Standing>(state.range(0));
    auto world = SettledWorld(state, store, kMarketFillFrames - kStandingFrames);
    if (!world)
        return;
    SetOut(what);
    world->Frames(kStandingFrames);
    const char* names[] = {"finished world frame", "finished world frame, 100 standing colliders",
                           "finished world frame, 10 standing obstacles"};
    StandingFrames(state, *world, names[what], kFinishedCountedFrames);
}
BENCHMARK(BM_FinishedWorldFrame)
    ->ArgName("standing")
    ->Arg(kNothingMore)
    ->Arg(kStandingColliders)
    ->Arg(kStandingObstacles)
    ->Unit(benchmark::kMicrosecond);

void BM_FreshWorldFrame(benchmark::State& state) {
    if (auto world = SettledWorld(state, Keys{}))
        StandingFrames(state, *world, "fresh world frame", kCountedFrames);
}
BENCHMARK(BM_FreshWorldFrame)->Unit(benchmark::kMicrosecond);

// Plays the harvest loop by the game's own calls: a hit on the next tree with pods every few
// frames, crates emptied once full, the tree for sale bought on its pad now and then.
class HarvestDriver {
public:
    explicit HarvestDriver(World& world) : world_(world) {}

    void Frame() {
        auto& garden = game::GardenMgr::Instance();
        if (++frame_ % kHitEvery == 0)
            Hit(garden);
        if (frame_ % kBuyEvery == 0)
            StepOntoTheTreeForSale(garden);
        world_.session->Step(kDt);
    }
    int purchases() const { return game::GardenMgr::Instance().GardenLv() - firstLevel_; }

private:
    static constexpr int kHitEvery = 6;
    static constexpr int kBuyEvery = 150;

    void Hit(game::GardenMgr& garden) {
        const size_t n = garden.cocoaControls.size();
        for (size_t k = 0; k < n; ++k) {
            game::cocoaControl* tree = garden.cocoaControls[(next_ + k) % n];
            if (!tree || !tree->isUnlock)
                continue;
            if (tree->isFull) {
                tree->BoxClear(0); // as a crate handed over does
                continue;
            }
            if (tree->nowCocoaNum == 0)
                continue;
            const glm::vec3 hitter =
                tree->gameObject()->transform().position() + glm::vec3(1.5f, 0, 0);
            tree->DecreaseCocoa(hitter);
            next_ = (next_ + k + 1) % n;
            return;
        }
    }
    void StepOntoTheTreeForSale(game::GardenMgr& garden) {
        for (game::cocoaControl* tree : garden.cocoaControls) {
            if (!tree)
                continue;
            if (tree->pad.onPad() && tree->isUnlock)
                tree->pad.OnPlayerExit();
            else if (!tree->isUnlock && !tree->pad.onPad())
                tree->pad.OnPlayerEnter(); // its ticks take the price out of the wallet
        }
    }

    World& world_;
    int frame_ = 0;
    size_t next_ = 0;
    int firstLevel_ = game::GardenMgr::Instance().GardenLv();
};

void BM_HarvestLoopFrame(benchmark::State& state) {
    auto world = SettledWorld(state, HarvestStartKeys());
    if (!world)
        return;
    HarvestDriver driver(*world);
    CountInstructions("harvest loop frame", kCountedFrames, [&] { driver.Frame(); });
    long long worst = 0;
    const long long before = Allocations();
    for (auto _ : state) {
        const long long at = Allocations();
        driver.Frame();
        worst = std::max(worst, Allocations() - at);
    }
    ReportAllocations(state, "allocs/frame", before);
    state.counters["worst_frame_allocs"] = static_cast<double>(worst);
    state.counters["purchases"] = driver.purchases();
}
// Enough frames for every purchase there is to happen while counting.
BENCHMARK(BM_HarvestLoopFrame)->Iterations(1200)->Unit(benchmark::kMicrosecond);

// The built-in player from a fresh store: the frames it plays are the ones a player's first
// minutes are made of. Its own looking and steering count with the frame.
void BM_AutopilotFrame(benchmark::State& state) {
    auto world = SettledWorld(state, Keys{});
    if (!world)
        return;
    auto& session = *world->session;
    std::ostream quiet(nullptr); // its milestones are not this benchmark's output
    app::Autopilot pilot(quiet);
    long long pilotAllocs = 0; // the pilot's own looking and steering, apart from the game's
    auto frame = [&] {
        if (const auto playTime = session.PlayTime()) {
            const long long at = Allocations();
            pilot.BeforeFrame(*playTime);
            pilotAllocs += Allocations() - at;
        }
        session.Step(kDt);
    };
    for (int i = 0; i < kSettleFrames; ++i)
        frame(); // the pilot's first walk and the first pods, warm
    CountInstructions("autopilot frame", kCountedFrames, frame);
    long long worst = 0;
    pilotAllocs = 0;
    const long long before = Allocations();
    for (auto _ : state) {
        const long long at = Allocations();
        frame();
        worst = std::max(worst, Allocations() - at);
    }
    ReportAllocations(state, "allocs/frame", before);
    state.counters["worst_frame_allocs"] = static_cast<double>(worst);
    state.counters["pilot_allocs/frame"] =
        static_cast<double>(pilotAllocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AutopilotFrame)->Iterations(1200)->Unit(benchmark::kMicrosecond);

// The built-in player in the market's first hour: stocking, serving, buying on pads and walking
// the navigation mesh between them.
void BM_AutopilotMarketFrame(benchmark::State& state) {
    auto world = SettledWorld(state, MarketOpenKeys());
    if (!world)
        return;
    auto& session = *world->session;
    std::ostream quiet(nullptr);
    app::Autopilot pilot(quiet);
    long long pilotAllocs = 0; // the pilot's own looking and steering, apart from the game's
    auto frame = [&] {
        if (const auto playTime = session.PlayTime()) {
            const long long at = Allocations();
            pilot.BeforeFrame(*playTime);
            pilotAllocs += Allocations() - at;
        }
        session.Step(kDt);
    };
    for (int i = 0; i < 3600; ++i)
        frame(); // a minute of play: the ways walked, the pads met, the customers in
    long long worst = 0;
    pilotAllocs = 0;
    const long long before = Allocations();
    for (auto _ : state) {
        const long long at = Allocations();
        frame();
        worst = std::max(worst, Allocations() - at);
    }
    ReportAllocations(state, "allocs/frame", before);
    state.counters["worst_frame_allocs"] = static_cast<double>(worst);
    state.counters["pilot_allocs/frame"] =
        static_cast<double>(pilotAllocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AutopilotMarketFrame)->Iterations(3600)->Unit(benchmark::kMicrosecond);

void BM_StartupToPlay(benchmark::State& state) {
    bench_support::TempFolder folder("world-bench-startup");
    const fs::path file = folder.path() / "prefs.sqlite3";
    WriteStore(file, WorldKeys());
    engine::Log::SetConsole(false);
    std::vector<double> micros;
    long long allocations = 0;
    uint64_t navTilesFound = 0;
    for (auto _ : state) {
        // A launch reads its templates, settings and navigation tiles from the disk, not from the
        // last one's.
        engine::Templates::ClearCache();
        engine::Resources::ClearCache();
        engine::NavTileCache::Clear();
        const long long before = Allocations();
        const auto start = std::chrono::steady_clock::now();
        {
            app::SessionOptions options;
            options.savePath = file;
            options.assetRoot = game::DefaultAssetRoot("");
            std::string error;
            auto session = app::GameSession::Create(options, error);
            for (int f = 0; session && f < kBootFrameLimit && !session->InPlay(); ++f)
                session->Step(kDt);
            if (!session || !session->InPlay()) {
                state.SkipWithError("start-up never reached play");
                return;
            }
            const auto end = std::chrono::steady_clock::now();
            const double us = std::chrono::duration<double, std::micro>(end - start).count();
            micros.push_back(us);
            state.SetIterationTime(us / 1e6);
        }
        allocations += Allocations() - before;
        navTilesFound += engine::NavTileCache::found();
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty())
        state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["allocs/startup"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    // Tiles of the first navigation step read from the file rather than built.
    state.counters["nav_tiles_found/startup"] =
        benchmark::Counter(static_cast<double>(navTilesFound), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartupToPlay)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

// Started with --play-whole-game FILE, the program plays the built-in player's whole game into
// that store and exits; otherwise it runs the benchmarks.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kPlayWholeGame) == 0)
        return PlayWholeGame(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
