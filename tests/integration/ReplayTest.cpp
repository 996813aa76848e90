#include "support/Process.h"
#include "support/References.h"
#include "support/ReplayCase.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Recorded sessions, replayed headless: each case under tests/replays/ is a store to start from,
// one or more input scripts played one process after another on it, and the store it must leave
// behind. A change to the game that changes how a played session ends fails here, key by key.

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ReplayCase;
using testing_support::TempDir;

const fs::path kReplays = BEANTOBAR_REPLAY_DIR;
// The case folders the build found there.
const char* const kCaseNames = BEANTOBAR_REPLAY_CASES;

// Set by scripts/update-replays.sh: the cases write what they end with as their expectation.
bool Updating() {
    return testing_support::RewritingReferences("BEANTOBAR_UPDATE_REPLAYS");
}

// Where a failing case leaves what it got, to be compared by hand: beside the test program
// (build/<preset>/tests/replays/<case>), wherever it was started from.
fs::path KeptDir(const ReplayCase& c) {
    const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "replays" / c.name;
    fs::create_directories(dir);
    return dir;
}

std::vector<ReplayCase> Cases(bool withGoldenDump) {
    std::vector<ReplayCase> cases;
    for (const ReplayCase& c : testing_support::LoadReplayCases(kReplays, kCaseNames))
        if (!withGoldenDump || c.goldenDump)
            cases.push_back(c);
    return cases;
}

// A test name takes letters, digits and underscores only; a folder named otherwise still runs.
std::string CaseName(const ::testing::TestParamInfo<ReplayCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

struct Replay : ::testing::TestWithParam<ReplayCase> {};
struct ReplayDump : ::testing::TestWithParam<ReplayCase> {};

} // namespace

TEST_P(Replay, EndsWithTheStoreItRecorded) {
    const ReplayCase& c = GetParam();
    ASSERT_TRUE(c.error.empty()) << c.error;
    TempDir dir;
    const auto played = testing_support::PlayReplay(c, BEANTOBAR_BINARY, dir / "prefs.sqlite3");
    ASSERT_TRUE(played.error.empty()) << played.error;
    const nlohmann::json outcome = testing_support::ReplayOutcome(BEANTOBAR_BINARY, played.store);
    const fs::path expectedPath = c.dir / ReplayCase::ExpectedFile;
    const fs::path kept = KeptDir(c) / "outcome.json";
    fs::remove(kept); // what an earlier failure left

    if (Updating()) {
        std::ofstream(expectedPath, std::ios::binary | std::ios::trunc) << outcome.dump(2) << "\n";
        GTEST_SKIP() << "wrote " << expectedPath;
    }
    ASSERT_TRUE(fs::exists(expectedPath))
        << expectedPath << " is missing: bash scripts/update-replays.sh makes it";
    const auto expected = nlohmann::json::parse(ReadFile(expectedPath), nullptr, false);
    ASSERT_FALSE(expected.is_discarded()) << expectedPath << " is not JSON";
    if (outcome != expected) {
        std::ofstream(kept, std::ios::binary | std::ios::trunc) << outcome.dump(2) << "\n";
        ADD_FAILURE() << c.name << " ended differently from " << expectedPath << ":\n"
                      << testing_support::JsonDifferences(expected, outcome)
                      << "this run's outcome is " << kept
                      << "\nif the game changed on purpose: bash scripts/update-replays.sh";
    }
}

// The same seed and input give the same game to the byte, whatever the build: a case with a
// golden dump is played twice, on a fresh copy of the assets (the first run parses every
// template and writes their caches, the second reads the caches), and both dumps must be the
// one whose hash is checked in. The release and the sanitizer builds each compare with the
// same hash, so a build that plays differently fails here.
TEST_P(ReplayDump, IsTheSameToTheByteInEveryRunAndBuild) {
    const ReplayCase& c = GetParam();
    ASSERT_TRUE(c.error.empty()) << c.error;
    for (const char* file : {"dump.json", "dump-first-run.json", "dump-second-run.json"})
        fs::remove(KeptDir(c) / file); // what an earlier failure left
    TempDir dir;
    testing_support::CopyGameAssets(dir / "assets");
    const fs::path binary = dir / "beantobar";
    fs::create_symlink(BEANTOBAR_BINARY, binary);

    std::string dumps[2];
    for (int run = 0; run < 2; ++run) {
        const fs::path store = dir / ("prefs" + std::to_string(run) + ".sqlite3");
        const auto played = testing_support::PlayReplay(c, binary, store, dir / "dump.json");
        ASSERT_TRUE(played.error.empty()) << played.error;
        // Written back as it was, but for the time of day the store keeps of its last frame.
        const auto dump = nlohmann::json::parse(ReadFile(dir / "dump.json"), nullptr, false);
        ASSERT_FALSE(dump.is_discarded()) << "the dump is not JSON";
        std::ofstream(dir / "dump.json", std::ios::binary | std::ios::trunc)
            << testing_support::WithoutTimeOfDay(dump).dump(2) << "\n";
        dumps[run] = ReadFile(dir / "dump.json");
        ASSERT_FALSE(dumps[run].empty());
    }
    if (dumps[0] != dumps[1]) {
        std::ofstream(KeptDir(c) / "dump-first-run.json", std::ios::binary) << dumps[0];
        std::ofstream(KeptDir(c) / "dump-second-run.json", std::ios::binary) << dumps[1];
        ADD_FAILURE() << "two runs of " << c.name << " gave different dumps (kept in " << KeptDir(c)
                      << "):\n"
                      << testing_support::FirstDifferentLine(dumps[0], dumps[1]);
        return; // no hash stands for a game that does not repeat itself
    }

    const std::string hash = testing_support::Sha256(dir / "dump.json");
    ASSERT_FALSE(hash.empty()) << "sha256sum did not run";
    const fs::path golden = c.dir / ReplayCase::GoldenDumpFile;
    if (Updating()) {
        std::ofstream(golden, std::ios::binary | std::ios::trunc) << hash << "  dump.json\n";
        GTEST_SKIP() << "wrote " << golden;
    }
    ASSERT_TRUE(fs::exists(golden))
        << golden << " is missing: bash scripts/update-replays.sh makes it";
    const std::string goldenHash = ReadFile(golden).substr(0, hash.size());
    if (hash != goldenHash) {
        const fs::path kept = KeptDir(c) / "dump.json";
        fs::copy_file(dir / "dump.json", kept, fs::copy_options::overwrite_existing);
        ADD_FAILURE() << c.name << "'s dump in this build is not the golden one: its SHA-256 is "
                      << hash << ", " << golden << " holds " << goldenHash
                      << ".\nThis run's dump is " << kept
                      << "; compare it with the other build's (diff build/release/tests/replays/"
                      << c.name << "/dump.json build/debug/tests/replays/" << c.name
                      << "/dump.json) to see where they part.\n"
                         "If the game changed on purpose: bash scripts/update-replays.sh";
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, Replay, ::testing::ValuesIn(Cases(false)), CaseName);
INSTANTIATE_TEST_SUITE_P(Sessions, ReplayDump, ::testing::ValuesIn(Cases(true)), CaseName);
