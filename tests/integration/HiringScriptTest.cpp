/*
 * Plays the hiring panel by scripted taps instead of the autopilot: the store is seeded key by
 * key, the binary runs for a second with an input script, and its dump is checked. The fixture's
 * save path links the runs, so a second Play is a restart on what the first one left.
 */
#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

using testing_support::ReadFile;
using testing_support::RunProcess;

namespace {

struct HiringScriptTest : ::testing::Test {
    testing_support::TempDir dir;
    // Built from `dir`, which therefore has to be declared first.
    std::string save = (dir / "p.db").string();

    void Store(const std::string& key, int value) {
        auto r = RunProcess(BEANTOBAR_BINARY,
                            {"prefs", "set", key, "int", std::to_string(value), "--save", save});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // Runs the binary on a phone-sized screen with the input script and returns its dump.
    nlohmann::json Play(const std::string& script) {
        const std::string input = (dir / "input.txt").string(), dump = (dir / "dump.json").string();
        // The temporary stream closes at the end of this statement, so the script is on disk
        // before the binary starts.
        std::ofstream(input) << script;
        auto r =
            RunProcess(BEANTOBAR_BINARY, {"--headless", "--seconds", "1", "--screen", "540x960",
                                          "--save", save, "--input", input, "--dump", dump});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return nlohmann::json::parse(ReadFile(dump));
    }
    static int Stored(const nlohmann::json& d, const std::string& key) {
        // An absent key gives -1, so it can't pass for a stored 0.
        return d["prefs"].contains(key) ? d["prefs"][key]["value"].get<int>() : -1;
    }
    static int Farmers(const nlohmann::json& d) {
        int n = 0;
        for (const auto& o : d["objects"])
            if (o["path"] == "GardenF/farmer(Clone)" && o["active"].get<bool>())
                ++n;
        return n;
    }
};

} // namespace

TEST_F(HiringScriptTest, TwoTapsOnASmallScreenHireTheFirstFarmerWhoIsBackAfterARestart) {
    Store("Gold", 300);
    Store("GARDENLV", 1);
    Store("EMPLOYOBJ", 1);
    // The Workers button in the top right corner, then the first farmer's hire button.
    const auto d = Play("0.2 down 472 882\n0.25 up 472 882\n0.5 down 403 619\n0.55 up 403 619\n");
    EXPECT_EQ(Stored(d, "FARMEREMPLOYLV1"), 1);
    EXPECT_EQ(Stored(d, "FARMEREMPLOYMONEY1"), 500);
    // 300 less the 200 for the hire.
    EXPECT_EQ(Stored(d, "Gold"), 100);
    EXPECT_EQ(Farmers(d), 1);

    // With no taps, the farmer can only come from the store, and the unchanged gold shows he isn't
    // paid for twice.
    const auto again = Play("");
    EXPECT_EQ(Farmers(again), 1);
    EXPECT_EQ(Stored(again, "Gold"), 100);
}
