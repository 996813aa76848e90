#include "support/Process.h"
#include "support/TempAssets.h"

#include "engine/prefs/PrefStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The economy timeline a headless run writes, and the report drawn from it.

using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;

namespace {

const std::string kBinary = BEANTOBAR_BINARY;
const char* const kHeader = "time,row,gold,earned,spent,trees,lines,shelves,counters,workers,"
                            "served,cocoa,chocolate,event";

// The 14 cells of a line: time, row kind, eleven whole numbers and the event.
struct Row {
    double time = 0;
    std::string row;
    std::vector<long long> numbers; // gold .. chocolate
    std::string event;
};

// One CSV line as the timeline writes it: the event alone may be quoted.
Row ParseRow(const std::string& line) {
    Row r;
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes a doubled quote stands for one, so "a ""b"", c" reads as a "b", c. This
        // must be tested before the plain quote, which would end the quoted part.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            cell += '"', ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            cells.push_back(cell), cell.clear();
        else
            cell += c;
    }
    // No comma follows the last cell, so the loop leaves it unsaved.
    cells.push_back(cell);
    EXPECT_EQ(cells.size(), 14u) << line;
    // A malformed line gives a row without numbers, which the caller must check before indexing.
    if (cells.size() != 14)
        return r;
    r.time = std::stod(cells[0]);
    r.row = cells[1];
    for (size_t i = 2; i < 13; ++i)
        r.numbers.push_back(std::stoll(cells[i]));
    r.event = cells[13];
    return r;
}

std::vector<Row> ReadTimeline(const std::filesystem::path& path, std::string& header) {
    std::istringstream in(ReadFile(path));
    std::getline(in, header);
    std::vector<Row> rows;
    for (std::string line; std::getline(in, line);)
        rows.push_back(ParseRow(line));
    return rows;
}

enum Column { Gold, Earned, Spent, Trees, Lines, Shelves, Counters, Workers, Served };

// The events of the milestone rows among the whole lines of a timeline being written.
std::vector<std::string> Milestones(const std::string& text) {
    std::vector<std::string> events;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        if (line.find(",milestone,") != std::string::npos)
            events.push_back(ParseRow(line).event);
    }
    return events;
}

TEST(Timeline, AnAutopilotRunWritesSecondsAndMilestonesThatTheReportDraws) {
    TempDir dir;
    const auto csv = dir / "t.csv", png = dir / "t.png";
    auto r = RunProcess(kBinary, {"--headless", "--autopilot", "--seconds", "25", "--save",
                                  (dir / "prefs.sqlite3").string(), "--timeline", csv.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    std::string header;
    const std::vector<Row> rows = ReadTimeline(csv, header);
    EXPECT_EQ(header, kHeader);
    int seconds = 0;
    bool boughtTree = false;
    for (const Row& row : rows) {
        // Stops the test here, as the lookups below would read past the end of a short row.
        ASSERT_EQ(row.numbers.size(), 11u);
        // The wallet is always the opening 50 plus what was earned less what was spent.
        EXPECT_EQ(row.numbers[Gold], 50 + row.numbers[Earned] - row.numbers[Spent]) << row.time;
        if (row.row == "second") {
            // Milestone rows may fall between the seconds and don't advance the count; 25 seconds
            // of play give the times 0 to 24.
            EXPECT_EQ(row.time, seconds) << "one row for every second of play, in order";
            EXPECT_EQ(row.event, "");
            ++seconds;
        } else {
            ASSERT_EQ(row.row, "milestone");
            EXPECT_FALSE(row.event.empty());
            if (row.event == "bought tree 0") {
                boughtTree = true;
                EXPECT_EQ(row.numbers[Trees], 1);
                // The milestone row already includes the purchase, and the tree's price of 5 is
                // all that has been spent by then.
                EXPECT_EQ(row.numbers[Spent], 5);
            }
        }
    }
    EXPECT_EQ(seconds, 25);
    EXPECT_TRUE(boughtTree) << ReadFile(csv);

    r = RunProcess("/usr/bin/python3",
                   {(std::filesystem::path(testing_support::GameAssets()).parent_path() /
                     "scripts" / "economy_report.py")
                        .string(),
                    csv.string(), png.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err << "\n(python3-matplotlib comes with scripts/setup.sh)";
    // The eight bytes that open every PNG file.
    EXPECT_EQ(ReadFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// A timeline that can't be written stops the run before play: nothing is played or stored.
TEST(Timeline, APathThatCannotBeWrittenStopsTheRunBeforeTheStoreIsOpened) {
    TempDir dir;
    const auto save = dir / "prefs.sqlite3";
    // One path lies in a directory that doesn't exist, the other is itself a directory.
    for (const std::filesystem::path& path : {dir / "no" / "such" / "t.csv", dir.path()}) {
        const auto r = RunProcess(kBinary, {"--headless", "--seconds", "1", "--save", save.string(),
                                            "--timeline", path.string()});
        EXPECT_EQ(r.exitCode, 1) << path;
        EXPECT_NE(r.err.find("timeline file " + path.string()), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // Both paths use the same store name, so neither run may have created it.
        EXPECT_FALSE(std::filesystem::exists(save)) << path;
    }
}

TEST(Timeline, TheFlagNeedsAPathAndAHeadlessRun) {
    // The flag without a value, with an empty one, and without --headless. The first list spells
    // out its type because the loop can't deduce it from bare braces.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless", "--timeline"},
          {"--headless", "--timeline", ""},
          {"--timeline", "t.csv", "--frames", "1"}}) {
        const auto r = RunProcess(kBinary, args);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("--timeline"), std::string::npos) << r.err;
    }
}

} // namespace

// A run that is stopped has already printed every milestone it reached, even with its output
// going into a file, where it would otherwise be held back a block at a time.
TEST(Timeline, AStoppedAutopilotRunHasPrintedEveryMilestoneItReached) {
    TempDir dir;
    const auto csv = dir / "t.csv", out = dir / "out.txt";
    const pid_t pid = testing_support::StartProcess(
        kBinary,
        {"--headless", "--autopilot", "--seconds", "86400", "--save",
         (dir / "prefs.sqlite3").string(), "--timeline", csv.string()},
        out.string());
    // Each row of the timeline is on disk once written: the milestones in it were reached.
    const auto reached = [&] { return Milestones(ReadFile(csv)); };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (reached().size() < 4 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    testing_support::KillProcess(pid);
    const std::vector<std::string> events = reached();
    ASSERT_GE(events.size(), 4u) << ReadFile(csv);
    const std::string printed = ReadFile(out);
    for (const std::string& event : events)
        EXPECT_NE(printed.find("  " + event + "\n"), std::string::npos) << event << "\n" << printed;
}

// Every purchase the autopilot reports names what it paid: the ledger's spending grows by just
// that much from one purchase to the next. A line just bought shows its stations a frame before
// they have read what they cost.
TEST(Timeline, EveryPurchaseNamesWhatItPaid) {
    TempDir dir;
    const auto save = dir / "prefs.sqlite3", csv = dir / "t.csv";
    // A business with everything bought but line 5 and what comes with it, and gold for it.
    std::map<std::string, int> keys = {
        {"Gold", 3000},         {"GARDENLV", 6},
        {"LOCKMONEY", 0},       {"EMPLOYOBJ", 4},
        {"ENDNOW", 1},          {"FACTORYLV", 4},
        {"ISLOCK5", 1},         {"FACTORYLOCKMONEY", 2500},
        {"ROASTERMPLOYLV", 4},  {"DISERMPLOYLV", 4},
        {"CHOCOLATENUM1", 6},   {"CHOCOLATENUM2", 4},
        {"CHOCOLATENUM3", 3},   {"CHOCOLATENUM4", 2},
        {"COUNTERLV", 2},       {"COUNTERMPLOYLV0", 4},
        {"COUNTERMPLOYLV1", 4}, {"LOCKPORTERNUM", 4},
        {"LOCKSELLERNUM", 2},   {"SELLEREMPLOYLV1", 3},
        {"SELLEREMPLOYLV2", 3},
    };
    for (int n = 1; n <= 4; ++n)
        for (const auto& [prefix, value] : std::map<std::string, int>{{"ISLOCK", 0},
                                                                      {"PROCSEEERMPLOYLV", 4},
                                                                      {"MOLDERMPLOYLV", 4},
                                                                      {"FARMEREMPLOYLV", 6},
                                                                      {"PORTEREMPLOYLV", 5}})
            keys[prefix + std::to_string(n)] = value;
    {
        auto opened = engine::PrefStore::Open(save);
        ASSERT_TRUE(opened.store) << opened.error;
        for (const auto& [key, value] : keys)
            opened.store->SetInt(key, value);
        ASSERT_TRUE(opened.store->Commit());
    }
    const auto r = RunProcess(kBinary, {"--headless", "--autopilot", "--seconds", "40", "--save",
                                        save.string(), "--timeline", csv.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    std::string header;
    long long spent = -1;
    bool mold = false;
    const std::regex paid(R"(for (\d+) gold$)");
    for (const Row& row : ReadTimeline(csv, header)) {
        if (spent < 0)
            spent = row.numbers[Spent];
        std::smatch m;
        if (row.row != "milestone" || !std::regex_search(row.event, m, paid))
            continue;
        EXPECT_EQ(std::stoll(m[1]), row.numbers[Spent] - spent) << row.event;
        spent = row.numbers[Spent];
        mold = mold || row.event.rfind("bought the mold of line 5 to level 1 ", 0) == 0;
    }
    EXPECT_TRUE(mold) << r.out;
}

// The recorded first ten minutes of a new player who does what the guide shows: nothing on the
// way may stall them. The first customer pays within the first minute, and from then on one pays
// about every minute (a pad that took the gold meant for the next step, a tree that would not
// chop, a guide pointing where nothing happens would each leave minutes without takings).
TEST(Timeline, ANewPlayersFirstTenMinutesNeverStall) {
    TempDir dir;
    const auto csv = dir / "timeline.csv";
    const std::filesystem::path script =
        std::filesystem::path(BEANTOBAR_REPLAY_DIR) / "first_ten_minutes" / "input.txt";
    const auto r =
        RunProcess(kBinary, {"--headless", "--screen", "540x960", "--seed", "11", "--seconds",
                             "600", "--input", script.string(), "--save",
                             (dir / "prefs.sqlite3").string(), "--timeline", csv.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string header;
    const std::vector<Row> rows = ReadTimeline(csv, header);
    ASSERT_FALSE(rows.empty());
    double firstPaid = -1, lastPaid = 0, longestWait = 0;
    long long served = 0;
    for (const Row& row : rows) {
        if (row.row != "second" || row.numbers.size() <= Served)
            continue;
        if (row.numbers[Served] > served) {
            if (firstPaid < 0)
                firstPaid = row.time;
            else
                longestWait = std::max(longestWait, row.time - lastPaid);
            lastPaid = row.time;
            served = row.numbers[Served];
        }
    }
    ASSERT_GE(firstPaid, 0) << "no customer paid in ten minutes";
    EXPECT_LE(firstPaid, 75.0) << "the first customer paid late";
    EXPECT_LE(longestWait, 75.0) << "more than a minute without takings";
    EXPECT_LE(rows.back().time - lastPaid, 75.0) << "the takings stopped";
    EXPECT_GE(served, 20) << "a stalled loop";
    EXPECT_EQ(rows.back().numbers[Trees], 2);
    EXPECT_EQ(rows.back().numbers[Shelves], 2);
}
