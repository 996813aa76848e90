// Start-up, headless, from nothing to play: the session is made (store opened, scene loaded),
// frames run until the game is in Battle, and the session is torn down again. Reported per
// start-up in microseconds (mean as the time, median and worst beside it), with the frames it
// took and the heap allocations it made.
#include "bench/support/AllocationCounter.h"
#include "bench/support/TempFolder.h"

#include "app/headless/GameSession.h"
#include "game/boot/GameBoot.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/log/Log.h"
#include "engine/nav/NavTileCache.h"
#include "engine/prefs/PrefStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kDt = 1.0f / 60;
// Start-up finishes within its first frame; this only keeps a broken one from running forever.
constexpr int kFrameLimit = 600;

// What a player's store holds a while into a game: three trees and two farmers, two factory
// lines, two chocolate kinds on the shelves, one counter, a porter and a seller.
std::vector<std::pair<std::string, int>> MidGameKeys() {
    std::vector<std::pair<std::string, int>> keys = {
        {"Gold", 1234},
        {"GARDENLV", 3},
        {"LOCKMONEY", 40},
        {"EMPLOYOBJ", 2},
        {"ENDNOW", 1},
        {"FACTORYLOCKMONEY", 300},
        {"FACTORYLV", 2},
        {"COCOANUM", 7},
        {"ROASTEREMPLOYMONEY", 750},
        {"ROASTERMPLOYLV", 1},
        {"DISEREMPLOYMONEY", 20},
        {"DISERMPLOYLV", 2},
        {"COUNTERLV", 0},
        {"COUNTERMONEY", 100},
        {"LOCKPORTERNUM", 1},
        {"LOCKSELLERNUM", 1},
    };
    for (int n = 1; n <= 5; ++n) {
        const std::string s = std::to_string(n);
        const bool open = n <= 2;
        keys.emplace_back("ISLOCK" + s, open ? 0 : 1);
        keys.emplace_back("PROCESSEMPLOYMONEY" + s, open ? 15 : 5);
        keys.emplace_back("PROCSEEERMPLOYLV" + s, open ? 1 : 0);
        keys.emplace_back("MOLDEREMPLOYMONEY" + s, 250);
        keys.emplace_back("MOLDERMPLOYLV" + s, 0);
        keys.emplace_back("CHOCOLATENUM" + s, open ? 2 : -1);
        keys.emplace_back("CHOCOLATEMONEY" + s, open ? 60 : 0);
    }
    for (int n = 0; n <= 1; ++n) {
        const std::string s = std::to_string(n);
        keys.emplace_back("COUNTEREMPLOYMONEY" + s, n == 0 ? 400 : 200);
        keys.emplace_back("COUNTERMPLOYLV" + s, n == 0 ? 1 : 0);
        keys.emplace_back("FARMEREMPLOYLV" + s, 1);
        keys.emplace_back("FARMEREMPLOYMONEY" + s, 30 * (n + 1));
    }
    keys.emplace_back("PORTEREMPLOYLV0", 1);
    keys.emplace_back("PORTEREMPLOYMONEY0", 40);
    keys.emplace_back("SELLEREMPLOYLV0", 1);
    keys.emplace_back("SELLEREMPLOYMONEY0", 40);
    return keys;
}

bool WriteStore(const fs::path& file, const std::vector<std::pair<std::string, int>>& keys,
                std::string& error) {
    auto opened = engine::PrefStore::Open(file);
    if (!opened) {
        error = opened.error;
        return false;
    }
    for (auto& [key, value] : keys)
        opened.store->SetInt(key, value);
    opened.store->Commit();
    return true;
}

// Everything bought and every worker at its top level: the business that earns most alone.
std::vector<std::pair<std::string, int>> FinishedGameKeys() {
    std::vector<std::pair<std::string, int>> keys = {
        {"Gold", 0},          {"GARDENLV", 6},      {"EMPLOYOBJ", 4},     {"ENDNOW", 1},
        {"FACTORYLV", 5},     {"COCOANUM", 100},    {"COUNTERLV", 2},     {"LOCKPORTERNUM", 5},
        {"LOCKSELLERNUM", 2}, {"CHOCOLATENUM1", 6}, {"CHOCOLATENUM2", 4}, {"CHOCOLATENUM3", 3},
        {"CHOCOLATENUM4", 2}, {"CHOCOLATENUM5", 1}, {"ROASTERMPLOYLV", 4}};
    for (int n = 1; n <= 5; ++n) {
        const std::string s = std::to_string(n);
        keys.emplace_back("ISLOCK" + s, 0);
        keys.emplace_back("MOLDERMPLOYLV" + s, 4);
        keys.emplace_back("PORTEREMPLOYLV" + s, 5);
    }
    for (int n = 1; n <= 4; ++n)
        keys.emplace_back("FARMEREMPLOYLV" + std::to_string(n), 6);
    for (int n = 0; n <= 1; ++n) {
        keys.emplace_back("COUNTERMPLOYLV" + std::to_string(n), 4);
        keys.emplace_back("SELLEREMPLOYLV" + std::to_string(n + 1), 3);
    }
    return keys;
}

app::SessionOptions Options(fs::path savePath, std::optional<int64_t> away = {}) {
    app::SessionOptions options;
    options.savePath = std::move(savePath);
    options.assetRoot = game::DefaultAssetRoot("");
    options.away = away;
    return options;
}

// One start-up to play and its tear-down; the time it took in microseconds, or a negative value
// with the reason in `error`.
double TimedStartup(const app::SessionOptions& options, int& frames, std::string& error) {
    const auto start = Clock::now();
    {
        auto session = app::GameSession::Create(options, error);
        if (!session)
            return -1;
        for (frames = 0; !session->InPlay() && frames < kFrameLimit; ++frames)
            session->Step(kDt);
        if (!session->InPlay()) {
            const std::string step = session->FailedStartupStep();
            error =
                "start-up never reached play" + (step.empty() ? "" : " (stopped at " + step + ")");
            return -1;
        }
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void Report(benchmark::State& state, std::vector<double>& micros, int frames,
            long long allocations) {
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["worst_us"] = micros.back();
    state.counters["frames"] = frames;
    state.counters["allocs_per_startup"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// `nextSave` gives the store file of each start-up (empty: the store in memory); `afterEach`
// runs untimed once a start-up has been torn down.
template <class NextSave, class AfterEach>
void RunStartups(benchmark::State& state, NextSave nextSave, AfterEach afterEach,
                 std::optional<int64_t> away = {}) {
    engine::Log::SetConsole(false);
    std::vector<double> micros;
    int frames = 0;
    long long allocations = 0;
    for (auto _ : state) {
        const app::SessionOptions options = Options(nextSave(), away);
        // A launch reads its templates, settings and navigation tiles from the disk; without this
        // every start-up after the first would find them in the caches that the one before
        // filled.
        engine::Templates::ClearCache();
        engine::Resources::ClearCache();
        engine::NavTileCache::Clear();
        std::string error;
        const long long before = bench_support::Allocations();
        const double us = TimedStartup(options, frames, error);
        allocations += bench_support::Allocations() - before;
        if (us < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(us / 1e6);
        micros.push_back(us);
        afterEach(options.savePath);
    }
    // Only the start-ups themselves count, not the file handling around them.
    Report(state, micros, frames, allocations);
    engine::Log::SetConsole(true);
}

// A first launch: every start-up makes a new store file of its own.
void BM_StartupFreshFileStore(benchmark::State& state) {
    bench_support::TempFolder folder("startup-bench");
    int n = 0;
    RunStartups(
        state, [&] { return folder.path() / ("prefs-" + std::to_string(n++) + ".sqlite3"); },
        [](const fs::path& file) {
            std::error_code ec;
            for (const char* suffix : {"", "-wal", "-shm"})
                fs::remove(file.string() + suffix, ec);
        });
}
BENCHMARK(BM_StartupFreshFileStore)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same with the store in memory: start-up without any file work.
void BM_StartupInMemoryStore(benchmark::State& state) {
    RunStartups(
        state, [] { return fs::path(); }, [](const fs::path&) {});
}
BENCHMARK(BM_StartupInMemoryStore)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A returning player: the store file already holds a mid-game set of keys.
void BM_StartupExistingStore(benchmark::State& state) {
    bench_support::TempFolder folder("startup-bench");
    const fs::path file = folder.path() / "prefs.sqlite3";
    std::string error;
    if (!WriteStore(file, MidGameKeys(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunStartups(
        state, [&] { return file; }, [](const fs::path&) {});
}
BENCHMARK(BM_StartupExistingStore)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

// A player back after an hour with everything bought and staffed: the start-up first runs a copy
// of the business alone to measure what the hour earned.
void BM_StartupBackFromAnHourAway(benchmark::State& state) {
    bench_support::TempFolder folder("startup-bench");
    const fs::path file = folder.path() / "prefs.sqlite3";
    std::string error;
    if (!WriteStore(file, FinishedGameKeys(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Each start-up pays the hour into the store; the next one starts from the same keys.
    const std::string kept = file.string() + ".kept";
    fs::copy_file(file, kept);
    RunStartups(
        state, [&] { return file; },
        [&](const fs::path& f) {
            std::error_code ec;
            for (const char* suffix : {"-wal", "-shm"})
                fs::remove(f.string() + suffix, ec);
            fs::copy_file(kept, f, fs::copy_options::overwrite_existing, ec);
        },
        3600);
}
BENCHMARK(BM_StartupBackFromAnHourAway)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
