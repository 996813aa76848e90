// The preference store on a real file: a read; what the end of a frame pays to hand its writes
// to the writer thread; the writer's durable commit of them; opening the store with its full
// check; and a backup. A frame that stalls is a dropped frame, so the rare slow ones are
// reported beside the median.
#include "engine/prefs/PrefStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A folder of its own under the temp folder, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "store-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Keys shaped like the game's: a name and a slot number.
std::vector<std::string> GameLikeKeys() {
    std::vector<std::string> keys;
    for (const char* prefix : {"ISLOCK", "PROCESSEMPLOYMONEY", "PROCSEEERMPLOYLV", "MOLDERMPLOYLV",
                               "CHOCOLATENUM", "CHOCOLATEMONEY", "FARMEREMPLOYLV",
                               "FARMEREMPLOYMONEY", "PORTEREMPLOYLV", "SELLEREMPLOYMONEY"})
        for (int n = 0; n < 12; ++n) {
            std::string key = prefix;
            key += std::to_string(n);
            keys.push_back(std::move(key));
        }
    return keys;
}

std::unique_ptr<engine::PrefStore>
FilledStore(const fs::path& file, const std::vector<std::string>& keys,
            const engine::PrefStore::OpenOptions& options = engine::PrefStore::OpenOptions()) {
    auto opened = engine::PrefStore::Open(file, options);
    if (!opened)
        std::abort();
    for (size_t i = 0; i < keys.size(); ++i)
        opened.store->SetInt(keys[i], static_cast<int>(i));
    opened.store->Commit();
    return std::move(opened.store);
}

void ReportLatencies(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["p99.9_us"] = micros[micros.size() * 999 / 1000];
    state.counters["worst_us"] = micros.back();
    // Commits long enough to eat a good part of a 60 fps frame.
    state.counters["over_2ms"] =
        static_cast<double>(micros.end() - std::upper_bound(micros.begin(), micros.end(), 2000.0));
}

void BM_Read(benchmark::State& state) {
    TempDir dir;
    const auto keys = GameLikeKeys();
    auto store = FilledStore(dir.path / "prefs.sqlite3", keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->GetInt(keys[i], -1));
        i = (i + 37) % keys.size();
    }
}
BENCHMARK(BM_Read);

// Times one call that must succeed as the iteration's time.
template <class Work>
void TimeOne(benchmark::State& state, std::vector<double>& micros, Work work) {
    const auto start = Clock::now();
    if (!work())
        std::abort();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    micros.push_back(seconds * 1e6);
}

// Frames that each change `keys` keys and end with `endOfFrame`, which alone is timed.
// Arguments: changed keys per frame, and the pause between frames in microseconds (0: frames
// back to back, the harshest case for the journal and for the hand-over, which then meets the
// writer at work).
template <class EndOfFrame>
void TimeFrames(benchmark::State& state, EndOfFrame endOfFrame,
                const engine::PrefStore::OpenOptions& options = engine::PrefStore::OpenOptions()) {
    TempDir dir;
    const auto keys = GameLikeKeys();
    auto store = FilledStore(dir.path / "prefs.sqlite3", keys, options);
    const int changed = static_cast<int>(state.range(0));
    const auto pause = std::chrono::microseconds(state.range(1));
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(state.max_iterations));
    int value = 0;
    size_t next = 0;
    for (auto _ : state) {
        ++value;
        for (int k = 0; k < changed; ++k) {
            store->SetInt(keys[next], value);
            next = (next + 1) % keys.size();
        }
        const auto start = Clock::now();
        endOfFrame(*store);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
    }
    store->Commit();
    ReportLatencies(state, micros);
}

// What the frame itself pays: its writes handed to the writer thread, which commits them while
// the next frames run.
void BM_FrameHandOver(benchmark::State& state) {
    TimeFrames(state, [](engine::PrefStore& store) { store.Submit(); });
}
BENCHMARK(BM_FrameHandOver)
    ->ArgNames({"keys", "pause_us"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({1, 1000})
    ->Args({10, 1000})
    ->UseManualTime()
    ->Iterations(20000);

// The writer's side: a frame's writes made durable (synced to the device) before the call
// returns, which is what the game waits for only when it closes or loses focus.
void BM_FrameCommit(benchmark::State& state) {
    TimeFrames(state, [](engine::PrefStore& store) { store.Commit(); });
}
BENCHMARK(BM_FrameCommit)
    ->ArgNames({"keys", "pause_us"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->UseManualTime()
    ->Iterations(20000);
BENCHMARK(BM_FrameCommit)
    ->ArgNames({"keys", "pause_us"})
    ->Args({1, 1000})
    ->Args({10, 1000})
    ->UseManualTime()
    ->Iterations(5000);

// The same durable commits while the writer copies the journal into the file every so often
// (what a damaged journal can cost at most), side by side with copying it only once it has grown
// to a megabyte (interval 0). A commit that comes while a copy runs waits for it: the worst
// commit shows what the copies cost the writer, the median what they cost the rest.
void BM_FrameCommitCheckpointed(benchmark::State& state) {
    engine::PrefStore::OpenOptions options;
    options.checkpointInterval = std::chrono::milliseconds(state.range(2));
    TimeFrames(
        state, [](engine::PrefStore& store) { store.Commit(); }, options);
}
BENCHMARK(BM_FrameCommitCheckpointed)
    ->ArgNames({"keys", "pause_us", "interval_ms"})
    ->Args({10, 1000, 0})
    ->Args({10, 1000, 2000})
    ->Args({10, 1000, 200})
    ->UseManualTime()
    ->Iterations(5000);

// One copy of the journal into the file, with the journal holding `frames` commits of ten keys
// (120: two seconds of a game that writes every frame).
void BM_Checkpoint(benchmark::State& state) {
    TempDir dir;
    const auto keys = GameLikeKeys();
    engine::PrefStore::OpenOptions options;
    options.checkpointInterval = std::chrono::hours(1);
    auto store = FilledStore(dir.path / "prefs.sqlite3", keys, options);
    std::vector<double> micros;
    int value = 0;
    for (auto _ : state) {
        for (int64_t f = 0; f < state.range(0); ++f) {
            ++value;
            for (int k = 0; k < 10; ++k)
                store->SetInt(keys[static_cast<size_t>(value + k) % keys.size()], value);
            store->Commit();
        }
        TimeOne(state, micros, [&] { return store->Checkpoint(); });
    }
    ReportLatencies(state, micros);
}
BENCHMARK(BM_Checkpoint)->ArgName("frames")->Arg(1)->Arg(120)->UseManualTime()->Iterations(200);

// Opening the store: header, SQLite's full integrity check, every row's checksum, the write
// lock taken. Argument: stored keys (the whole game holds about 120).
void BM_OpenWithFullCheck(benchmark::State& state) {
    TempDir dir;
    const fs::path file = dir.path / "prefs.sqlite3";
    std::vector<std::string> keys;
    for (int i = 0; i < state.range(0); ++i)
        keys.push_back("KEY" + std::to_string(i));
    FilledStore(file, keys).reset(); // closed: its backup taken, so later opens take none
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto opened = engine::PrefStore::Open(file);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!opened || opened.store->size() != keys.size())
            std::abort();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    state.counters["file_kb"] = static_cast<double>(fs::file_size(file)) / 1024.0;
    ReportLatencies(state, micros);
}
BENCHMARK(BM_OpenWithFullCheck)
    ->ArgName("keys")
    ->Arg(120)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(300);

// One rolling backup of a store of the game's size: copied with SQLite's backup API, synced,
// checked, and rotated into place. It runs on the writer thread; the frame never waits for it.
void BM_Backup(benchmark::State& state) {
    TempDir dir;
    auto store = FilledStore(dir.path / "prefs.sqlite3", GameLikeKeys());
    std::vector<double> micros;
    for (auto _ : state)
        TimeOne(state, micros, [&] { return store->TakeBackup(); });
    ReportLatencies(state, micros);
}
BENCHMARK(BM_Backup)->UseManualTime()->Iterations(200);

// For comparison: the same commits with SQLite's own automatic checkpoint, which copies the
// journal back inside the commit that crosses its threshold.
void BM_FrameCommitAutoCheckpoint(benchmark::State& state) {
    TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path / "prefs.sqlite3").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value)"
                 " WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    const auto keys = GameLikeKeys();
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs VALUES (?1, 'int', ?2)", -1, &upsert,
                       nullptr);
    const int changed = static_cast<int>(state.range(0));
    std::vector<double> micros;
    int value = 0;
    size_t next = 0;
    for (auto _ : state) {
        ++value;
        const auto start = Clock::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int k = 0; k < changed; ++k) {
            sqlite3_bind_text(upsert, 1, keys[next].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(upsert, 2, value);
            sqlite3_step(upsert);
            sqlite3_reset(upsert);
            next = (next + 1) % keys.size();
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    ReportLatencies(state, micros);
}
BENCHMARK(BM_FrameCommitAutoCheckpoint)
    ->ArgName("keys")
    ->Arg(1)
    ->Arg(10)
    ->UseManualTime()
    ->Iterations(20000);

} // namespace
