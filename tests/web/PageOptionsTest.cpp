/*
 * Feeds query strings to app::ParsePageQuery and checks what comes back: one table of queries that
 * must be accepted, with the options they give, and one of queries that must be refused, with a
 * piece of the error text. Each row starts from a fresh PageOptions, so no row depends on another.
 */
#include "app/web/PageOptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::PageOptions;

// The last three fields default to what a query that doesn't mention them must give, so most rows
// stop at the store.
struct QueryCase {
    std::string search;
    bool autopilot;
    bool adsDemo;
    uint64_t seed;
    std::string store;
    double dt = 0.0;
    std::string from = {};
    // -1 stands for no frames given, which keeps it apart from "?frames=0", a valid request for 0.
    int64_t frames = -1;
};

// The rows also fix the syntax: the leading "?" is optional, unknown names and empty parts between
// "&" are skipped, the last of a repeated name wins, and values are percent-decoded, so "%34%32"
// is seed 42.
TEST(PageOptionsTest, TheAddressAsksForWhatTheCommandLineWould) {
    const QueryCase cases[] = {
        {"", false, false, 0, "prefs"},
        {"?", false, false, 0, "prefs"},
        {"?autopilot", true, false, 0, "prefs"},
        {"autopilot&seed=7", true, false, 7, "prefs"},
        {"?seed=18446744073709551615", false, false, 18446744073709551615u, "prefs"},
        {"?store=browser-test_2&ads-demo", false, true, 0, "browser-test_2"},
        {"?autopilot=1&ads-demo=true", true, true, 0, "prefs"},
        {"?autopilot=0&ads-demo=no", false, false, 0, "prefs"},
        {"?store=a%2Db&seed=%34%32", false, false, 42, "a-b"},
        {"?utm_source=mail&&autopilot&fbclid=x%20y", true, false, 0, "prefs"},
        {"?seed=1&seed=2", false, false, 2, "prefs"},
        {"?store=" + std::string(64, 'n'), false, false, 0, std::string(64, 'n')},
        {"?dt=0.0166667", false, false, 0, "prefs", 0.0166667},
        {"?dt=1&from=/saves/full-world_2.sqlite3", false, false, 0, "prefs", 1.0,
         "/saves/full-world_2.sqlite3"},
        {"?from=%2Fa.sqlite3", false, false, 0, "prefs", 0.0, "/a.sqlite3"},
        {"?dt=0.0166667&frames=30", false, false, 0, "prefs", 0.0166667, "", 30},
        {"?frames=0", false, false, 0, "prefs", 0.0, "", 0},
    };
    for (const QueryCase& c : cases) {
        PageOptions o;
        std::string error;
        // A refused query ends the test here, since its options would not be worth comparing; the
        // error is printed.
        ASSERT_TRUE(app::ParsePageQuery(c.search, o, error)) << c.search << ": " << error;
        EXPECT_EQ(o.autopilot, c.autopilot) << c.search;
        EXPECT_EQ(o.adsDemo, c.adsDemo) << c.search;
        EXPECT_EQ(o.seed, c.seed) << c.search;
        EXPECT_EQ(o.store, c.store) << c.search;
        EXPECT_EQ(o.dt, c.dt) << c.search;
        EXPECT_EQ(o.from, c.from) << c.search;
        EXPECT_EQ(o.frames, c.frames) << c.search;
    }
}

TEST(PageOptionsTest, ABadValueIsRefusedWithALineThatNamesIt) {
    const struct {
        const char* search;
        // Text the error must contain. Values are quoted as decoded, so "a%2Fb" shows as "a/b"; a
        // broken escape appears as typed, and an empty value is named by its key.
        const char* named;
    } cases[] = {
        {"?seed=abc", "\"abc\""},
        {"?seed=-1", "\"-1\""},
        {"?seed=", "seed"},
        {"?seed=18446744073709551616", "\"18446744073709551616\""},
        {"?store=", "store"},
        {"?store=../prefs", "\"../prefs\""},
        {"?store=a%2Fb", "\"a/b\""},
        {"?store="
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", // 65 letters
         "store"},
        {"?store=two+words", "\"two words\""},
        {"?autopilot=maybe", "\"maybe\""},
        {"?seed=%3", "%3"},
        {"?seed=%zz", "%zz"},
        {"?dt=0", "\"0\""},
        {"?dt=2", "\"2\""},
        {"?dt=fast", "\"fast\""},
        {"?frames=-1", "\"-1\""},
        {"?frames=86400001", "\"86400001\""},
        // A saved game comes from the page's own site only, never from another or from above.
        {"?from=https://elsewhere.invalid/x.sqlite3", "\"https://elsewhere.invalid/x.sqlite3\""},
        {"?from=//elsewhere.invalid/x", "\"//elsewhere.invalid/x\""},
        {"?from=/../etc/passwd", "\"/../etc/passwd\""},
        {"?from=saves/x", "\"saves/x\""},
        {"?from=/a%20b", "\"/a b\""},
    };
    for (const auto& c : cases) {
        PageOptions o;
        // Neither the default 0 nor a number in the table, so a seed written before the refusal
        // would show below.
        o.seed = 99;
        std::string error;
        EXPECT_FALSE(app::ParsePageQuery(c.search, o, error)) << c.search;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.search << ": " << error;
        EXPECT_EQ(o.seed, 99u) << c.search << " leaves the options as they were";
    }
}

} // namespace
