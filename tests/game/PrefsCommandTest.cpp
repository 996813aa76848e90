/*
 * Runs the prefs command in-process against a SQLite file in a temporary folder and checks its
 * exit code, both output streams and the store it leaves behind. A test seeds the file, passes
 * arguments to RunPrefsCommand, and may then reopen the file to compare its whole contents.
 * Seeding, running and checking share nothing but the path, so what is compared is what was really
 * saved. The last part checks how the default save path is derived from environment variables,
 * which belong to the whole process and are therefore put back after each case.
 */
#include "app/cli/PrefsCommand.h"
#include "app/cli/SavePath.h"
#include "engine/prefs/PrefStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// key -> "kind value", the whole store as a reopen sees it.
using Contents = std::map<std::string, std::string>;

// The order of the members matters: dir is built from tmp and file from dir, and members are
// initialised in the order they are declared.
struct PrefsCommandTest : ::testing::Test {
    testing_support::TempDir tmp;
    fs::path dir = tmp.path();
    fs::path file = dir / "prefs.sqlite3";

    void Seed() {
        // The handle is local to this function, so the command under test opens the file for
        // itself instead of sharing this one.
        auto r = engine::PrefStore::Open(file);
        ASSERT_TRUE(r) << r.error;
        r.store->SetInt("Gold", 50);
        r.store->SetFloat("Speed", 1.5f);
        r.store->SetString("Name", "巧克力");
    }

    Outcome Run(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int code = app::RunPrefsCommand(args, file.string(), out, err);
        return {code, out.str(), err.str()};
    }

    Contents Stored() {
        auto r = engine::PrefStore::Open(file);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(r) << r.error;
        Contents c;
        for (auto& key : r.store->Keys()) {
            // Find is dereferenced unchecked, which holds because the key has just come from
            // Keys() of the same store.
            const engine::PrefValue& v = *r.store->Find(key);
            std::ostringstream s;
            // The space is written even when the value is empty, so an empty text appears as "text
            // " with a trailing space, as the SetEmptyText case expects.
            s << engine::PrefKindName(engine::KindOf(v)) << ' ';
            // Default stream formatting keeps six significant digits, enough for 1.5 and 0.1.
            // Exact float output is checked separately, by ListedFloatsReadBackExactly.
            std::visit([&](auto& x) { s << x; }, v);
            c[key] = s.str();
        }
        return c;
    }
};

const Contents kSeeded{{"Gold", "int 50"}, {"Name", "text 巧克力"}, {"Speed", "float 1.5"}};

// Builds an expected store that differs in one key. The map is taken by value, so kSeeded itself
// stays unchanged; nullopt removes the key, as a delete should.
Contents With(Contents c, const std::string& key, std::optional<std::string> value) {
    if (value)
        c[key] = *value;
    else
        c.erase(key);
    return c;
}

struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string out;
    // Only a part of the message is given, mostly the offending argument in its quotes, so the
    // wording can change without breaking the case.
    std::string errMentions; // empty: nothing on the error stream
    bool usageLine;
    Contents after;
};

// Test names in the listing show the case, not its bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class PrefsCommandCaseTest : public PrefsCommandTest,
                             public ::testing::WithParamInterface<CommandCase> {};

} // namespace

TEST_P(PrefsCommandCaseTest, ExitCodeOutputAndStoreAfterwards) {
    const CommandCase& c = GetParam();
    Seed();
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.code, c.code);
    EXPECT_EQ(o.out, c.out);
    if (c.errMentions.empty()) {
        EXPECT_EQ(o.err, "");
    } else {
        EXPECT_NE(o.err.find(c.errMentions), std::string::npos) << o.err;
        // An error is one line, and the usage line makes it two. Counting line feeds also catches
        // a message that is cut off without one.
        const auto lines = std::count(o.err.begin(), o.err.end(), '\n');
        EXPECT_EQ(lines, c.usageLine ? 2 : 1) << o.err;
        EXPECT_EQ(o.err.find("usage: beantobar prefs ") != std::string::npos, c.usageLine) << o.err;
    }
    // Comparing the whole store shows that a refused command changed nothing and that an accepted
    // one touched no other key.
    EXPECT_EQ(Stored(), c.after);
}

// Exit code 1 means the key was not found, 2 that the arguments were refused. The usage line goes
// with a command of the wrong form: an unknown subcommand or kind, a missing or extra argument, an
// empty key. A value that cannot be read as its kind, such as "3x" for an int, gets the message
// alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsCommandCaseTest,
    ::testing::Values(
        CommandCase{"ListIsSortedByKey",
                    {"list"},
                    0,
                    "Gold\tint\t50\nName\ttext\t巧克力\nSpeed\tfloat\t1.5\n",
                    "",
                    false,
                    kSeeded},
        CommandCase{"GetInt", {"get", "Gold"}, 0, "50\n", "", false, kSeeded},
        CommandCase{"GetFloat", {"get", "Speed"}, 0, "1.5\n", "", false, kSeeded},
        CommandCase{"GetText", {"get", "Name"}, 0, "巧克力\n", "", false, kSeeded},
        CommandCase{"GetMissingKey", {"get", "gold"}, 1, "", "\"gold\"", false, kSeeded},
        CommandCase{"SetInt",
                    {"set", "Gold", "int", "75"},
                    0,
                    "",
                    "",
                    false,
                    With(kSeeded, "Gold", "int 75")},
        CommandCase{"SetLowestInt",
                    {"set", "Low", "int", "-2147483648"},
                    0,
                    "",
                    "",
                    false,
                    With(kSeeded, "Low", "int -2147483648")},
        CommandCase{"SetFloat",
                    {"set", "F", "float", "0.1"},
                    0,
                    "",
                    "",
                    false,
                    With(kSeeded, "F", "float 0.1")},
        CommandCase{"SetReplacesTheKind",
                    {"set", "Gold", "text", "lots"},
                    0,
                    "",
                    "",
                    false,
                    With(kSeeded, "Gold", "text lots")},
        CommandCase{"SetEmptyText",
                    {"set", "Gold", "text", ""},
                    0,
                    "",
                    "",
                    false,
                    With(kSeeded, "Gold", "text ")},
        CommandCase{
            "IntWithTrailingText", {"set", "Gold", "int", "3x"}, 2, "", "\"3x\"", false, kSeeded},
        CommandCase{"IntTooLarge",
                    {"set", "Gold", "int", "99999999999"},
                    2,
                    "",
                    "\"99999999999\"",
                    false,
                    kSeeded},
        CommandCase{"IntWithSpace", {"set", "Gold", "int", " 3"}, 2, "", "\" 3\"", false, kSeeded},
        CommandCase{"EmptyInt", {"set", "Gold", "int", ""}, 2, "", "\"\"", false, kSeeded},
        CommandCase{
            "FloatNotANumber", {"set", "Speed", "float", "abc"}, 2, "", "\"abc\"", false, kSeeded},
        CommandCase{
            "FloatWithComma", {"set", "Speed", "float", "1,5"}, 2, "", "\"1,5\"", false, kSeeded},
        CommandCase{"FloatNaN", {"set", "Speed", "float", "nan"}, 2, "", "\"nan\"", false, kSeeded},
        CommandCase{"FloatOutOfRange",
                    {"set", "Speed", "float", "1e39"},
                    2,
                    "",
                    "\"1e39\"",
                    false,
                    kSeeded},
        CommandCase{"UnknownKind", {"set", "Gold", "bool", "1"}, 2, "", "\"bool\"", true, kSeeded},
        CommandCase{"SetWithoutValue", {"set", "Gold", "int"}, 2, "", "set", true, kSeeded},
        CommandCase{"EmptyKey", {"set", "", "int", "3"}, 2, "", "key", true, kSeeded},
        CommandCase{
            "Delete", {"delete", "Gold"}, 0, "", "", false, With(kSeeded, "Gold", std::nullopt)},
        CommandCase{"DeleteMissingKey", {"delete", "Silver"}, 1, "", "\"Silver\"", false, kSeeded},
        CommandCase{"UnknownSubCommand", {"frob", "Gold"}, 2, "", "\"frob\"", true, kSeeded},
        CommandCase{"NoSubCommand", {}, 2, "", "missing", true, kSeeded},
        CommandCase{"GetWithoutKey", {"get"}, 2, "", "get", true, kSeeded},
        CommandCase{"GetTwoKeys", {"get", "Gold", "Name"}, 2, "", "get", true, kSeeded},
        CommandCase{"ListWithArgument", {"list", "Gold"}, 2, "", "\"Gold\"", true, kSeeded}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsCommandTest, ListedFloatsReadBackExactly) {
    // Values that lose something when printed with too few digits or in a narrower range: a third
    // has no exact binary form, 1e-45f rounds to the smallest subnormal float, and 3.4028235e38f
    // is the largest finite one.
    const float values[] = {0.1f, 1.0f / 3.0f, 16777216.0f, 1e-45f, 3.4028235e38f, -2.5e-7f};
    {
        // The inner block ends the life of this handle before the command opens the same file.
        auto r = engine::PrefStore::Open(file);
        for (size_t i = 0; i < std::size(values); ++i)
            r.store->SetFloat("f" + std::to_string(i), values[i]);
    }
    const Outcome o = Run({"list"});
    ASSERT_EQ(o.code, 0);
    std::istringstream lines(o.out);
    std::string line;
    size_t i = 0;
    // Line i is matched to values[i] because the listing is sorted by key and f0 to f5 sort in
    // number order. With more than ten values this would break, since "f10" sorts before "f2".
    for (; std::getline(lines, line); ++i) {
        // The value is the last column, so the text after the last tab is the number.
        const std::string text = line.substr(line.rfind('\t') + 1);
        EXPECT_EQ(text.find(','), std::string::npos);
        float back = 0.0f;
        // from_chars ignores the locale and reports overflow through ec, so the value read back
        // depends on the printed text alone.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(ec, std::errc()) << text;
        EXPECT_EQ(back, values[i]) << text;
    }
    // Also fails when lines are missing, which the loop alone would not notice.
    EXPECT_EQ(i, std::size(values));
}

TEST_F(PrefsCommandTest, ListKeepsOneLinePerKeyWhenTextsHoldTabsAndLineBreaks) {
    ASSERT_EQ(Run({"set", "a\tb", "text", "x\ny\\z"}).code, 0);
    // Tab, line feed and backslash are each written as a backslash pair. Doubling the backslash
    // keeps a real line feed distinct from a backslash followed by the letter n.
    EXPECT_EQ(Run({"list"}).out, "a\\tb\ttext\tx\\ny\\\\z\n");
    EXPECT_EQ(Run({"get", "a\tb"}).out, "x\ny\\z\n") << "get prints the value as it is";
}

TEST_F(PrefsCommandTest, BadUsageDoesNotCreateTheStore) {
    std::ostringstream out, err;
    const fs::path fresh = dir / "new" / "prefs.sqlite3";
    // The parent folder does not exist yet, so its absence afterwards shows that the arguments
    // were refused before anything was created on disk.
    EXPECT_EQ(app::RunPrefsCommand({"set", "Gold", "int", "3x"}, fresh.string(), out, err), 2);
    EXPECT_EQ(app::RunPrefsCommand({"frob"}, fresh.string(), out, err), 2);
    EXPECT_FALSE(fs::exists(dir / "new"));
}

TEST_F(PrefsCommandTest, StoreThatCannotBeOpenedExitsOneNamingThePath) {
    // The temporary stream closes at the end of this statement. A regular file then stands where
    // the path below needs a folder, so the store cannot be opened there.
    std::ofstream(dir / "file.txt") << "x";
    const fs::path under = dir / "file.txt" / "prefs.sqlite3";
    std::ostringstream out, err;
    EXPECT_EQ(app::RunPrefsCommand({"list"}, under.string(), out, err), 1);
    const std::string message = err.str();
    EXPECT_NE(message.find(under.string()), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(out.str(), "");
}

namespace {

struct EnvCase {
    const char* name;
    const char* xdg;  // null: unset
    const char* home; // null: unset
    const char* expected;
};

// Test names in the listing show the case, not its bytes.
void PrintTo(const EnvCase& c, std::ostream* os) {
    *os << c.name;
}

// The variables are saved before each case and restored after it, so cases do not affect each
// other or the tests that run later.
class SavePathTest : public ::testing::TestWithParam<EnvCase> {
protected:
    void SetUp() override {
        // The values are copied into strings because a pointer from getenv may no longer be valid
        // after setenv.
        for (const char* var : {"XDG_DATA_HOME", "HOME"})
            if (const char* v = std::getenv(var))
                saved_[var] = v;
    }
    void TearDown() override {
        for (const char* var : {"XDG_DATA_HOME", "HOME"}) {
            // A variable with no saved entry was unset before the case, so it is unset again and
            // not left as an empty string.
            if (saved_.count(var))
                setenv(var, saved_[var].c_str(), 1);
            else
                unsetenv(var);
        }
    }
    // Null and "" are different inputs: null removes the variable, "" leaves it set but empty.
    static void Put(const char* var, const char* value) {
        if (value)
            setenv(var, value, 1);
        else
            unsetenv(var);
    }

private:
    std::map<std::string, std::string> saved_;
};

} // namespace

TEST_P(SavePathTest, DataFolderFromTheEnvironment) {
    Put("XDG_DATA_HOME", GetParam().xdg);
    Put("HOME", GetParam().home);
    EXPECT_EQ(app::DefaultSavePath(), fs::path(GetParam().expected));
}

// XDG_DATA_HOME counts only when it is an absolute path. Unset, empty or relative, as with
// "rel/data", the path falls back to .local/share under HOME.
INSTANTIATE_TEST_SUITE_P(Env, SavePathTest,
                         ::testing::Values(EnvCase{"XdgWins", "/data/u", "/home/u",
                                                   "/data/u/beantobar/prefs.sqlite3"},
                                           EnvCase{"HomeWhenXdgUnset", nullptr, "/home/u",
                                                   "/home/u/.local/share/beantobar/prefs.sqlite3"},
                                           EnvCase{"HomeWhenXdgEmpty", "", "/home/u",
                                                   "/home/u/.local/share/beantobar/prefs.sqlite3"},
                                           EnvCase{"RelativeXdgIgnored", "rel/data", "/home/u",
                                                   "/home/u/.local/share/beantobar/prefs.sqlite3"}),
                         [](const auto& info) { return std::string(info.param.name); });
