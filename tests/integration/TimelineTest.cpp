/*
 * Runs the game binary headless with a timeline file and checks the CSV it leaves, then feeds that
 * CSV to the Python report script and checks that an image comes out. The rows are parsed back
 * into numbers so that the gold columns can be checked against each other on every line. The other
 * tests cover refusals: a path that can't be written ends with exit code 1, a wrong use of the
 * flag with 2.
 */
#include "support/Process.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

// Indexes into Row::numbers, so Gold is 0 although it is the third cell of the line. The order
// must follow the header.
enum Column { Gold, Earned, Spent, Trees };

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
