/*
 * Drives the built program as a user would from a shell and checks what comes back: exit codes,
 * both output streams, the JSON dump, the log and the store on disk. The fixture gives each test a
 * temporary folder and a store path in it; Run passes arguments through as they are, and Play adds
 * those of a headless game. State passes between two runs of one test only through that store, so
 * several tests first write it with the prefs tool and then start the game on it. The exit codes
 * checked here are 0 for success, 2 for a command line, value or input script that is refused, and
 * 1 for a well-formed request that can't be carried out.
 */
#include "support/Process.h"
#include "support/TempAssets.h"
#include "support/TimeOfDay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;

namespace {

const std::string kBinary = BEANTOBAR_BINARY;

struct CommandLineTest : ::testing::Test {
    TempDir dir;
    // Uses dir, so it must stay declared after it. The file does not exist until a run creates it,
    // and some tests depend on that.
    std::string save = (dir / "prefs.sqlite3").string();

    // Adds nothing to the arguments, not even --save. A command that gets as far as a store must
    // name one, or it would use the default store of whoever runs the tests.
    testing_support::ProcessResult Run(std::vector<std::string> args) {
        return RunProcess(kBinary, args);
    }
    // Without a dump path the run ends with its summary line.
    testing_support::ProcessResult Play(int frames, const std::string& dump,
                                        std::vector<std::string> extra = {}) {
        // The extra arguments go last and must not repeat --frames, --save or --dump, since a flag
        // given twice is refused with exit 2.
        std::vector<std::string> args = {"--headless", "--frames", std::to_string(frames), "--save",
                                         save};
        if (!dump.empty())
            args.insert(args.end(), {"--dump", dump});
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }
    // A missing, empty or cut dump makes the parser throw, which fails the test at this point.
    nlohmann::json Dump(const std::string& path) { return nlohmann::json::parse(ReadFile(path)); }
    // Searches the objects in order and gives null when no path matches, so callers check before
    // they dereference. The pointer leads into the dump passed in: keep that dump in a variable,
    // since one returned straight from Dump() would be gone by the next statement.
    const nlohmann::json* Object(const nlohmann::json& dump, const std::string& path) {
        for (auto& o : dump["objects"])
            if (o["path"] == path)
                return &o;
        return nullptr;
    }
};

} // namespace

TEST_F(CommandLineTest, FreshHeadlessRunReachesPlayWithOnlyTheHud) {
    const std::string dumpPath = dir / "dump.json", logPath = dir / "log.txt";
    auto r = Play(3, dumpPath, {"--log", logPath});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto d = Dump(dumpPath);
    EXPECT_EQ(d["frame"], 3);
    EXPECT_EQ(d["gameState"], "Battle");
    EXPECT_EQ(d["preState"], "Loading");
    EXPECT_EQ(d["openWindows"], nlohmann::json::array({"BattleWindow"}));
    EXPECT_EQ(d["managers"]["CurrencyMgr"]["Gold"], 50);
    // The loading window must still exist after start-up but be inactive, so a missing object and
    // a hidden one are told apart.
    const auto* loading = Object(d, "UIRoot/System/Win_LoadingWindow");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ((*loading)["active"], false);
    const auto* hud = Object(d, "UIRoot/Normal/Win_BattleWindow");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ((*hud)["active"], true);

    const std::string log = ReadFile(logPath);
    const char* order[] = {" Launch Awake Begin......", " VexFrameWork Version:0.1.7",
                           "LoadTable:<shop> start ...", "LoadTable:<shop> end !!! cnt:", "inter"};
    // Each search starts where the line before was found, so a line that appears only earlier in
    // the log counts as missing. This checks the order as well as the presence.
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found;
    }
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
}

TEST_F(CommandLineTest, SameSeedAndInputGiveIdenticalDumps) {
    const std::string input = dir / "input.txt";
    // A script line holds a time in seconds, an event and a position. The line starting with # is
    // a comment, yet it still counts when errors give line numbers.
    std::ofstream(input) << "# a press, a drag and a release on the lower half\n"
                            "0.1 down 540 400\n0.2 drag 640 400\n0.5 up 640 400\n";
    const std::string a = dir / "a.json", b = dir / "b.json";
    // The two runs get separate stores. With a shared one, the second would start from what the
    // first had saved, and the dumps could differ for that reason alone.
    ASSERT_EQ(Run({"--headless", "--seconds", "1", "--seed", "7", "--save", dir / "a.db", "--input",
                   input, "--dump", a})
                  .exitCode,
              0);
    ASSERT_EQ(Run({"--headless", "--seconds", "1", "--seed", "7", "--save", dir / "b.db", "--input",
                   input, "--dump", b})
                  .exitCode,
              0);
    // The same to the byte but for the time of day each frame saved at. Compared whole, not
    // printed: a diff of two dumps of a megabyte each would take more memory than a machine has.
    const nlohmann::json first = testing_support::WithoutTimeOfDay(Dump(a));
    EXPECT_TRUE(first == testing_support::WithoutTimeOfDay(Dump(b)))
        << "the two dumps differ: " << a << " and " << b;
    // One second at the default step of a sixtieth is 60 frames. This also shows that the equal
    // dumps come from runs that went the full length.
    EXPECT_EQ(first["frame"], 60);
}

TEST_F(CommandLineTest, BadUsageNamesTheProblemPrintsUsageAndExitsTwo) {
    // A real, readable script, so that the case pairing --input with --autopilot is refused for
    // the pair and not for a missing file.
    const std::string script = dir / "script.txt";
    std::ofstream(script) << "0.1 down 540 400\n";
    // `named` is a phrase that the error must contain: the flag at fault or the range it allows.
    // The limits fit together: 86400 seconds at the smallest step of 0.001 give 86400000 frames,
    // which is also the most that --frames takes. 31536000 seconds, the limit of --away, are 365
    // days.
    struct Case {
        std::vector<std::string> args;
        const char* named;
    } cases[] = {
        {{"--headless", "--bogus"}, "--bogus"},
        {{"--headless", "--frames", "abc"}, "--frames"},
        {{"--headless", "--frames", "-1"}, "--frames"},
        {{"--headless", "--frames"}, "--frames"},
        {{"--headless", "--seconds", "1,5"}, "--seconds"},
        {{"--headless", "--dt", "0"}, "--dt"},
        {{"--headless", "--seed", "x1"}, "--seed"},
        {{"--headless", "--screen", "1080"}, "--screen"},
        {{"--headless", "--frames", "3", "--seconds", "1"}, "--seconds"},
        {{"--headless", "--save"}, "--save"},
        {{"--screenshot"}, "--screenshot"},
        {{"--headless", "--screenshot", "shot.png"}, "--screenshot"},
        {{"--headless", "--ads-demo"}, "--ads-demo"},
        {{"prefs", "frobnicate"}, "frobnicate"},
        // Lengths are bounded so the frame count always fits and a run always ends.
        {{"--headless", "--seconds", "1e18"}, "from 0 to 86400"},
        {{"--headless", "--seconds", "1e15"}, "from 0 to 86400"},
        {{"--headless", "--seconds", "86400.5"}, "from 0 to 86400"},
        {{"--headless", "--dt", "1e-300"}, "from 0.001 to 1 second"},
        {{"--headless", "--dt", "2"}, "from 0.001 to 1 second"},
        {{"--headless", "--frames", "86400001"}, "from 0 to 86400000"},
        {{"--headless", "--frames", "99999999999999999999"}, "from 0 to 86400000"},
        {{"--headless", "--away", "-5"}, "--away"},
        {{"--headless", "--away", "1.5"}, "--away"},
        {{"--headless", "--away", "31536001"}, "from 0 to 31536000"},
        {{"--headless", "--input", script, "--autopilot"}, "--autopilot plays by itself"},
        {{"--headless", "--input", dir.path().string()}, "--input needs a readable file"},
        {{"--headless", "--input", (dir / "absent.txt").string()}, "--input needs a readable file"},
        // A flag given twice is refused rather than the last one silently winning.
        {{"--headless", "--frames", "3", "--frames", "4"}, "--frames was given twice"},
        {{"--headless", "--save", save, "--save", dir / "other.db"}, "--save was given twice"},
        {{"--headless", "--autopilot", "--headless"}, "--headless was given twice"},
        {{"--screenshot", dir / "a.png", "--screenshot", dir / "b.png"},
         "--screenshot was given twice"},
        {{"prefs", "list", "--save", save, "--save", save}, "--save was given twice"},
    };
    for (auto& c : cases) {
        auto r = Run(c.args);
        // The checks need all three: the code for scripts, the name of the culprit for the user,
        // and the usage text after it.
        EXPECT_EQ(r.exitCode, 2) << c.named << ": " << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
    }
}

TEST_F(CommandLineTest, BadInputScriptIsRefusedWithItsLine) {
    struct Case {
        const char* script;
        const char* says;
    } cases[] = {
        {"0.1 down 1 2\n0.2 wiggle 3 4\n", "line 2: unknown event \"wiggle\""},
        // A position beyond a float would turn the player's position into nothing at all.
        {"0.1 down 1e39 2\n", "line 1: expected a position of two numbers within +-3.4e38"},
        {"0.1 down 5 2\n0.2 drag 5 -1e39\n", "line 2: expected a position"},
        {"# late\n86400.5 down 1 2\n", "line 2: expected a time from 0 to 86400 seconds"},
        {"1e300 up 1 2\n", "line 1: expected a time from 0 to 86400 seconds"},
    };
    for (const auto& c : cases) {
        const std::string input = dir / "bad.txt";
        std::ofstream(input) << c.script;
        auto r = Run({"--headless", "--frames", "1", "--save", save, "--input", input});
        EXPECT_EQ(r.exitCode, 2) << c.script;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// A refused line is quoted as far as it helps: its first 80 characters, with every byte that
// would reach the terminal raw (an escape sequence, a bell, a byte that is no UTF-8) written out,
// however long the line and whatever it holds.
TEST_F(CommandLineTest, RefusedInputLineIsQuotedCutAndEscaped) {
    // In the first case "0.1 down 1 " takes 11 of the 80 characters quoted, so 69 sevens follow
    // before the closing quote and the dots. \xc3 before a space is a UTF-8 sequence broken off,
    // while \xc2\x9b is valid UTF-8 for a control character and must be escaped all the same. The
    // two bytes of the é pass through unchanged.
    struct Case {
        const char* what;
        std::string line;
        std::string quoted; // the message ends with it
    } cases[] = {
        {"a line of ten megabytes", "0.1 down 1 " + std::string(10'000'000, '7'),
         "\"0.1 down 1 " + std::string(80 - 11, '7') + "\"..."},
        {"control bytes", "0.1 down 1\t\x1b[2J\x07", "\"0.1 down 1\\t\\x1b[2J\\x07\""},
        {"an event word that steers the terminal", "0.1 \x1b]0;owned\x07 1 2",
         "\"0.1 \\x1b]0;owned\\x07 1 2\""},
        {"bytes that are no UTF-8, and a C1 control", "0.1 down \xff\xc3 \xc2\x9b 2",
         "\"0.1 down \\xff\\xc3 \\xc2\\x9b 2\""},
        {"UTF-8 kept as it is", "0.1 down caf\xc3\xa9 2", "\"0.1 down caf\xc3\xa9 2\""},
    };
    for (const Case& c : cases) {
        const std::string input = dir / "bad.txt";
        std::ofstream(input, std::ios::binary) << "0.05 down 1 2\n" << c.line << "\n";
        auto r = Run({"--headless", "--frames", "1", "--save", save, "--input", input});
        EXPECT_EQ(r.exitCode, 2) << c.what;
        EXPECT_EQ(r.err.rfind("beantobar: input line 2: ", 0), 0u) << c.what << ": " << r.err;
        // Only the first line holds the quotation; the usage or other text may follow it, with
        // line feeds of its own.
        const std::string said = r.err.substr(0, r.err.find('\n'));
        // The length is compared first because the subtraction is unsigned and would wrap round
        // for a message shorter than the quotation. On failure, at most 300 characters are shown,
        // in case the cut did not work.
        EXPECT_TRUE(said.size() >= c.quoted.size() &&
                    said.compare(said.size() - c.quoted.size(), c.quoted.size(), c.quoted) == 0)
            << c.what << ": " << said.substr(0, 300);
        // Bounds the whole error output, so the ten-megabyte line can't slip through in some later
        // part of it.
        EXPECT_LT(r.err.size(), 4000u) << c.what;
        for (const char raw : {'\x1b', '\x07', '\t', '\xff'})
            EXPECT_EQ(said.find(raw), std::string::npos) << c.what << ": a raw byte reached it";
    }
}

// A run as short as it can be still starts the game: start-up is the first frame, so no time
// asked, or less than one frame of it, runs start-up alone and ends where play begins.
TEST_F(CommandLineTest, ARunOfNoTimeRunsStartUpAloneAndEndsInPlay) {
    // 0.001 s is less than one frame of a sixtieth, so it must give the same result as no time at
    // all, and the same as asking for exactly one frame.
    for (const std::vector<std::string>& length : {std::vector<std::string>{"--frames", "0"},
                                                   {"--seconds", "0"},
                                                   {"--seconds", "0.001"},
                                                   {"--frames", "1"}}) {
        std::vector<std::string> args = {"--headless", "--save", save, "--log", dir / "log.txt"};
        args.insert(args.end(), length.begin(), length.end());
        const std::string asked = length[0] + " " + length[1];
        auto r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << asked << ": " << r.err;
        // Compared exactly, down to "1 frame" in the singular. The store is the same for all four
        // lengths, so this also shows that start-up alone changes none of these counts.
        EXPECT_EQ(r.out, "played 0.0 s (1 frame): gold 50, trees 0, lines 0, shelves 0; store " +
                             save + "\n")
            << asked;
        EXPECT_EQ(r.err, "") << asked;
        EXPECT_TRUE(std::filesystem::exists(save)) << asked << ": the store is opened and kept";
        // A second run with the same length adds the dump. It can't be joined to the first, whose
        // summary line is checked on a run without a dump path.
        args.insert(args.end(), {"--dump", dir / "d.json"});
        ASSERT_EQ(Run(args).exitCode, 0) << asked;
        EXPECT_EQ(Dump(dir / "d.json")["gameState"], "Battle") << asked;
    }
}

TEST_F(CommandLineTest, HelpPrintsTheUsageAndExitsZero) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"-h"},
                                                 {"--headless", "--frames", "3", "--help"},
                                                 {"prefs", "-h"}}) {
        // Help must win wherever it stands, even after flags that would otherwise start a game,
        // and also behind the prefs command.
        auto r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
        // With a start position of 0, rfind tests for a prefix: the usage goes to standard output
        // and nothing comes before it.
        EXPECT_EQ(r.out.rfind("usage: beantobar", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--autopilot"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// The README's command-line section and the binary's usage name the same flags and the same
// default screens, so neither can drift from the other.
TEST_F(CommandLineTest, ReadmeDescribesTheFlagsAndScreensOfTheBinary) {
    // The README is looked up in the folder that holds the assets folder, so the two must stay
    // side by side.
    const std::string readme =
        ReadFile(std::filesystem::path(testing_support::GameAssets()).parent_path() / "README.md");
    const size_t from = readme.find("## Command line");
    ASSERT_NE(from, std::string::npos);
    // The section runs to the next heading of the same level. If it is the last one, find gives
    // npos, the length becomes huge, and substr stops at the end of the text.
    const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
    const std::string usage = Run({"--help"}).out;
    const auto flags = [](const std::string& text) {
        std::set<std::string> out;
        // Two dashes must be followed by a lowercase letter, so the rules of a Markdown table do
        // not count as flags. A lone -h counts only when no lowercase letter stands before it,
        // which leaves out hyphenated words.
        const std::regex flag("--[a-z][a-z-]*|(^|[^a-z])-h\\b");
        // The match for -h may include the character before it, so the text is taken from its
        // first dash: " -h" becomes "-h", while "--seed" stays whole. The set drops repeats, so it
        // does not matter how often a flag is mentioned.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), flag);
             it != std::sregex_iterator(); ++it)
            out.insert(it->str().substr(it->str().find('-')));
        return out;
    };
    EXPECT_EQ(flags(section), flags(usage)) << section << "\n" << usage;
    for (const char* screen : {"540x960", "1080x1920"}) {
        EXPECT_NE(section.find(screen), std::string::npos) << screen;
        EXPECT_NE(usage.find(screen), std::string::npos) << screen;
    }
}

TEST_F(CommandLineTest, LookingAtAStoreThatIsNotThereSaysSoAndCreatesNothing) {
    // Serves as the data folder for the commands, so the one without --save looks for the default
    // store in an empty folder and not in the real one of the user.
    const TempDir home;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"prefs", "list", "--save", save},
          {"prefs", "get", "Gold", "--save", save},
          {"prefs", "list"}}) {
        auto r = RunProcess(kBinary, args, {{"XDG_DATA_HOME", home.path().string()}});
        EXPECT_EQ(r.exitCode, 1) << args[1];
        EXPECT_NE(r.err.find("there is no store at"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Checked after the loop, so a store created by any of the three commands would show up here.
    EXPECT_FALSE(std::filesystem::exists(save));
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "the default store was not made";
}

TEST_F(CommandLineTest, SummaryLineCountsWhatThePlayerHasBuilt) {
    auto r = Play(60, "");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "played 1.0 s (60 frames): gold 50, trees 0, lines 0, shelves 0; store " +
                         save + "\n");
    // The shelves are a sum over the CHOCOLATENUM keys in which -1 adds nothing: 2 + 1 + 0 = 3.
    // Were it simply added, the line below would say 2. Trees and lines come straight from their
    // levels, 2 and 3.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"Gold", "77"},
                                                          {"GARDENLV", "2"},
                                                          {"FACTORYLV", "3"},
                                                          {"CHOCOLATENUM1", "2"},
                                                          {"CHOCOLATENUM2", "1"},
                                                          {"CHOCOLATENUM3", "-1"}})
        ASSERT_EQ(Run({"prefs", "set", key, "int", value, "--save", save}).exitCode, 0) << key;
    r = Run({"--headless", "--frames", "2", "--save", save});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("gold 77, trees 2, lines 3, shelves 3;"), std::string::npos) << r.out;
}

TEST_F(CommandLineTest, StoredGoldSetByThePrefsToolIsWhatTheGameStartsWith) {
    auto set = Run({"prefs", "set", "Gold", "int", "30", "--save", save});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const std::string dumpPath = dir / "d.json";
    // 30 differs from the 50 of a fresh game, so the dump can show it only if the stored value was
    // read. It is checked in the manager and in the store's own part of the dump.
    ASSERT_EQ(Play(3, dumpPath).exitCode, 0);
    EXPECT_EQ(Dump(dumpPath)["managers"]["CurrencyMgr"]["Gold"], 30);
    EXPECT_EQ(Dump(dumpPath)["prefs"]["Gold"]["value"], 30);

    // "3x" starts with a digit, so a lenient parser would take it as 3. It must be refused as a
    // whole, and the value read back must still be 30.
    auto bad = Run({"prefs", "set", "Gold", "int", "3x", "--save", save});
    EXPECT_EQ(bad.exitCode, 2);
    auto get = Run({"prefs", "get", "Gold", "--save", save});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.out, "30\n") << "store untouched by the refused write";
}

TEST_F(CommandLineTest, UnreadableSaveIsKeptAsideAndTheGameStartsFresh) {
    // The length is given because the text holds a zero byte: 19 letters and spaces and 3 bytes
    // after them make 22. Without it the string would end at the zero.
    std::ofstream(save, std::ios::binary) << std::string("this is not a store\0\x01\x02", 22);
    const std::string original = ReadFile(save);
    const std::string dumpPath = dir / "d.json";
    auto r = Play(2, dumpPath);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Dump(dumpPath)["managers"]["CurrencyMgr"]["Gold"], 50);
    std::string aside;
    // The dot after the store's name leaves out the fresh store, which is called just
    // prefs.sqlite3, and the second condition leaves out other files beside it, such as backups.
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("prefs.sqlite3.", 0) == 0 &&
            e.path().filename().string().find("unreadable") != std::string::npos)
            aside = e.path().string();
    ASSERT_FALSE(aside.empty()) << "the old file is kept under a name that says so";
    // The file set aside must hold the same bytes as before, so nothing the player had is lost,
    // and the error must give both the old path and the new one.
    EXPECT_EQ(ReadFile(aside), original);
    EXPECT_NE(r.err.find(save), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(aside), std::string::npos) << r.err;
}

TEST_F(CommandLineTest, UnwritableSaveLocationFailsNamingThePath) {
    const std::string blocker = dir / "file.txt";
    std::ofstream(blocker) << "a plain file where a folder should be";
    // A path that runs through a plain file can't be created by any user, whereas a folder without
    // write permission would not stop a test run as root.
    const std::string impossible = blocker + "/prefs.sqlite3";
    auto r = Run({"--headless", "--frames", "1", "--save", impossible});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(impossible), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(blocker), "a plain file where a folder should be") << "nothing deleted";
}

TEST_F(CommandLineTest, GoldSurvivesARestart) {
    // 12 is not what a fresh game starts with, so a store lost or reset between the runs would
    // show as 50. The first game run loads and saves the value, and the second must find what that
    // run left.
    ASSERT_EQ(Run({"prefs", "set", "Gold", "int", "12", "--save", save}).exitCode, 0);
    ASSERT_EQ(Play(1, dir / "a.json").exitCode, 0);
    ASSERT_EQ(Play(1, dir / "b.json").exitCode, 0);
    EXPECT_EQ(Dump(dir / "b.json")["managers"]["CurrencyMgr"]["Gold"], 12);
}

// A headless run and the prefs tool load none of the window's libraries (they cost a headless
// start more than the game's own start-up); the loader's own report of what it loads shows it.
TEST_F(CommandLineTest, HeadlessRunAndPrefsToolLoadNoWindowLibrary) {
    // The store must exist first, because the prefs tool exits with 1 when asked to list one that
    // is not there.
    ASSERT_EQ(Run({"prefs", "set", "Gold", "int", "12", "--save", save}).exitCode, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"--headless", "--frames", "1", "--save", save},
        {"prefs", "list", "--save", save},
    };
    for (const auto& args : commands) {
        // LD_DEBUG=libs makes the dynamic loader of glibc report its library searches on standard
        // error, which is why r.err is not expected to be empty here.
        auto r = RunProcess(kBinary, args, {{"LD_DEBUG", "libs"}});
        EXPECT_EQ(r.exitCode, 0) << args[0];
        // Guards the checks below: with no report at all, no library name would be found and they
        // would pass without proving anything. The C library is loaded in any case, so its name
        // shows that the report is there.
        ASSERT_NE(r.err.find("libc.so"), std::string::npos) << "the loader reported nothing";
        for (const char* library : {"libSDL2", "libGL", "libEGL", "libX11", "libasound"})
            EXPECT_EQ(r.err.find(library), std::string::npos) << args[0] << " loaded " << library;
    }
}

// Copied without its window part, the program still plays headless, and asking it for a window
// fails with a message pointing at --headless rather than crashing.
TEST_F(CommandLineTest, ProgramWithoutItsWindowPartStillRunsHeadless) {
    const std::filesystem::path alone = dir / "beantobar";
    // A real copy and not a link, so that the program stands in a folder without the files that
    // lie beside the built one.
    std::filesystem::copy_file(kBinary, alone);
    EXPECT_EQ(RunProcess(alone, {"--headless", "--frames", "1", "--save", save}).exitCode, 0);
    // The same command without --headless asks for a window. The store is already there from the
    // run above, so the missing window part is what is left to fail.
    auto r = RunProcess(alone, {"--frames", "1", "--save", save});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}
