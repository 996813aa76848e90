/*
 * Launches the real program against a private copy of the game's assets with one file damaged, and
 * judges it by its exit code, its output streams and the files it writes. The fixture builds the
 * copy and the link to the binary, two small helpers rewrite files in it, and a run without damage
 * shows that the copy itself plays. The largest test walks a table of damages in one folder, so it
 * must put the files back before it applies the next one. The last two tests cover the scene,
 * which stops the game, and the sounds, which do not.
 */
#include "support/Process.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

// A damaged asset that play needs stops the game before play with exit 1 and one line that
// names the file as it stands on disk and what is wrong there; it never plays on to a world
// in which nothing works.

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;

namespace {

// The stream is a temporary, so it is flushed and closed at the end of the statement, before a
// game started next can read the file. Binary mode keeps line feeds as given, on which the
// expected line and column numbers depend.
void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Changes the first occurrence only. The text must be there, or a damage that no longer fits its
// asset would leave the file intact. A failed ASSERT returns from this helper but not from the
// test that called it, which goes on with the undamaged file.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadFile(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    Write(file, text.replace(at, from.size(), to));
}

// The game as installed: the binary beside its own copy of the assets, which a case damages.
struct BrokenAssetsTest : ::testing::Test {
    // Declared first because the two paths below are built from it, and destroyed last, after
    // them.
    TempDir dir;
    fs::path assets = dir / "assets";
    fs::path binary = dir / "beantobar";

    // The assets are copied because the tests overwrite them, while a link is enough for the
    // binary, which stays unchanged. The tests rely on the program using the assets beside the
    // link it was started by: the paths they expect in its errors lie in this folder.
    BrokenAssetsTest() {
        testing_support::CopyGameAssets(assets);
        fs::create_symlink(BEANTOBAR_BINARY, binary);
    }
    // Frame one is start-up and frame two is play, so exit 0 means that play was reached. The
    // store lies in the fixture's folder and is shared by the runs of one test.
    testing_support::ProcessResult Play() {
        return RunProcess(binary.string(), {"--headless", "--frames", "2", "--save",
                                            (dir / "prefs.sqlite3").string()});
    }
};

} // namespace

// The control for the tests below: if the copy lacked a file or the link did not start, this fails
// too, and the damage is not to blame.
TEST_F(BrokenAssetsTest, IntactCopyPlays) {
    const auto r = Play();
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Table-driven: for each case the files are restored, one damage is applied, the game is run, and
// its error must name the damaged file and hold the case's phrases.
TEST_F(BrokenAssetsTest, DamageThatPlayNeedsStopsStartUpNamingTheFile) {
    const fs::path hud = assets / "ui" / "Win_BattleWindow.json";
    const fs::path crate = assets / "Prefab" / "garden" / "woodBacket.json";
    const fs::path table = assets / "refdata" / "shop.txt";
    const fs::path coin = assets / "Prefab" / "MainRoad" / "money.json";
    const fs::path counter = assets / "Prefab" / "Market" / "checkOut.json";
    const fs::path farmer = assets / "Prefab" / "garden" / "farmer.json";
    // The intact texts are read before any damage. The loop restores files from them, and the
    // cases that cut a file short take their prefix from them.
    const std::string hudText = ReadFile(hud), crateText = ReadFile(crate),
                      tableText = ReadFile(table), coinText = ReadFile(coin),
                      counterText = ReadFile(counter), farmerText = ReadFile(farmer);
    // Templates that play reads only when it first needs them: a chop's burst, the dressing of
    // every window, the windows themselves, and a window added to the game.
    const fs::path hit = assets / "Prefab" / "Fx" / "hitFX.json";
    const fs::path close = assets / "Prefab" / "ui" / "WindowClose.json";
    const fs::path mask = assets / "Prefab" / "ui" / "WindowMask.json";
    const fs::path loading = assets / "ui" / "Win_LoadingWindow.json";
    const fs::path added = assets / "ui" / "Win_Added.json";
    // Keeps path and intact text together, so the loop can restore these files without naming them
    // one by one. A further template to damage needs an entry here, or its damage would leak into
    // the following cases.
    const std::map<fs::path, std::string> later = {{hit, ReadFile(hit)},
                                                   {close, ReadFile(close)},
                                                   {mask, ReadFile(mask)},
                                                   {loading, ReadFile(loading)}};
    // Swaps two letters in the first "name" key of a file. The JSON stays well formed, so it is
    // the check of the keys that must refuse it, not the parser.
    const auto misspell = [](const fs::path& file) { Replace(file, "\"name\"", "\"nmae\""); };
    // The damage runs only when the loop reaches its case. The lambdas hold the paths and texts by
    // reference, so the table must not outlive this test's locals.
    struct Case {
        const char* what;
        std::function<void()> damage;
        fs::path file;                 // named in the last line
        std::vector<std::string> says; // also in the last line
    };
    // The bad numbers fail in different ways. 1e999 is beyond the largest double, about 1.8e308,
    // so it is quoted as written. The long layer number does fit a double, is therefore printed
    // back as 1e+23, and is refused for lying outside 0 to 31. The two cuts of the table differ in
    // place: 25 characters off the end must leave a row short of cells, while 3 must leave only
    // the last cell cut and the line feed gone.
    const Case cases[] = {
        {"HUD with a misspelt key",
         [&] { Replace(hud, "\"children\"", "\"childern\""); },
         hud,
         {"(stopped at BattleWindow)", "unknown key \"childern\" (did you mean \"children\"?)"}},
        {"HUD cut short",
         [&] { Write(hud, hudText.substr(0, hudText.size() / 2)); },
         hud,
         {"(stopped at BattleWindow)", "syntax error"}},
        {"HUD emptied", [&] { Write(hud, ""); }, hud, {"the file is empty"}},
        {"HUD deleted", [&] { fs::remove(hud); }, hud, {"missing"}},
        {"HUD without its joystick",
         [&] {
             auto j = nlohmann::json::parse(hudText);
             for (auto& child : j["children"])
                 if (child["name"] == "MouseControl")
                     child["children"] = nlohmann::json::array();
             // Writing the parsed tree back sorts the keys and changes the layout, so this case
             // expects no line or column in the message.
             Write(hud, j.dump(1));
         },
         hud,
         {"component \"BattleWindow\" needs the child \"MouseControl/*/*\""}},
        {"an included crate with a number no double holds",
         [&] { Replace(crate, "\"active\": false", "\"active\": 1e999"); },
         crate,
         {"(stopped at PlayerMgr)", "found 1e999; included from ", "Char.json:"}},
        {"an included crate with a layer beyond the layers",
         [&] { Replace(crate, "\"active\": false", "\"layer\": 99999999999999999999999"); },
         crate,
         {"at /children/0/children/0/layer: expected a whole number from 0 to 31, found 1e+23"}},
        {"the coins a payment takes from the pool mid-play",
         [&] { Write(coin, coinText.substr(0, coinText.size() / 2)); },
         coin,
         {"(stopped at templates)", "syntax error"}},
        {"a counter with a misspelt key",
         [&] { Replace(counter, "\"speed\": 1", "\"sped\": 1"); },
         counter,
         {"unknown key \"sped\" (did you mean \"speed\"?); component \"CounterUnLockTrigger\" "
          "takes bh, speed, maxtime"}},
        {"a counter serving at a negative speed",
         [&] { Replace(counter, "\"speed\": 1", "\"speed\": -1"); },
         counter,
         {"checkOut.json:132:17: ",
          "/components/0/speed: component \"CounterUnLockTrigger\" refused",
          "from 0 to 100, found -1"}},
        {"a counter of a line that is not one",
         [&] { Replace(counter, "\"bh\": 0", "\"bh\": true"); },
         counter,
         {"expected a whole number from 0 to 5, found true"}},
        {"a farmer with a key its kind does not take",
         [&] {
             // The added key is a real one elsewhere, as the counter takes a speed. It must be
             // refused here because this component takes no keys.
             Replace(farmer, "{\"type\": \"FarmerControl\"}",
                     "{\"type\": \"FarmerControl\", \"speed\": 2}");
         },
         farmer,
         {"unknown key \"speed\"; component \"FarmerControl\" takes no keys"}},
        {"the table with a word for a number",
         [&] { Replace(table, "1200", "abc"); },
         table,
         {"(stopped at RefDataMgr)", "Param: expected a whole number", "found \"abc\""}},
        {"the table with a number beyond 32 bits",
         [&] { Replace(table, "1200", "99999999999999999999"); },
         table,
         {"found \"99999999999999999999\""}},
        {"the table with a misspelt column",
         [&] { Replace(table, "\tParam\t", "\tParma\t"); },
         table,
         {"shop.txt:2:19: the table has no column \"Param\" (is \"Parma\" it, misspelt?)"}},
        {"the table emptied", [&] { Write(table, ""); }, table, {"the table is empty"}},
        {"a chop's burst misspelt", [&] { misspell(hit); }, hit, {"unknown key \"nmae\""}},
        {"a window's close button misspelt", [&] { misspell(close); }, close, {"\"nmae\""}},
        {"a window's mask misspelt", [&] { misspell(mask); }, mask, {"\"nmae\""}},
        {"the loading window misspelt", [&] { misspell(loading); }, loading, {"\"nmae\""}},
        {"an added window that is not JSON",
         [&] { Write(added, "{\"name\": "); },
         added,
         {"syntax error"}},
        {"the table cut inside a row's cells",
         [&] { Write(table, tableText.substr(0, tableText.size() - 25)); },
         table,
         {"(cut short?)"}},
        {"the table cut inside its last cell",
         [&] { Write(table, tableText.substr(0, tableText.size() - 3)); },
         table,
         {"the last line has no line feed"}},
    };
    for (const Case& c : cases) {
        // Restoring before the damage rather than after the checks keeps the cases independent,
        // even when the one before failed its expectations.
        Write(hud, hudText);
        Write(crate, crateText);
        Write(table, tableText);
        Write(coin, coinText);
        Write(counter, counterText);
        Write(farmer, farmerText);
        for (const auto& [file, text] : later)
            Write(file, text);
        // This window has no intact text to go back to, so it is deleted instead. Removing a file
        // that does not exist only returns false, so the cases before it pass through here
        // unharmed.
        fs::remove(added);
        c.damage();
        const auto r = Play();
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.err;
        // Finds the last line with the program's prefix. Requiring it at offset 0 below then means
        // that nothing was printed before it and that the prefix occurs only once.
        const size_t lastLine = r.err.rfind("beantobar: ");
        ASSERT_NE(lastLine, std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(lastLine, 0u) << "the one line that says why, not the log before it: " << c.what
                                << "\n"
                                << r.err;
        const std::string last = r.err.substr(lastLine);
        EXPECT_NE(last.find("start-up did not reach play"), std::string::npos) << c.what << last;
        // The colon and space before the path make sure that the file is named as the place of the
        // error, not merely as part of a longer path.
        EXPECT_NE(last.find(": " + c.file.string()), std::string::npos) << c.what << "\n" << last;
        for (const std::string& s : c.says)
            EXPECT_NE(last.find(s), std::string::npos) << c.what << ": " << s << "\n" << last;
        EXPECT_EQ(r.out, "") << "no summary of a game that never played: " << c.what;
    }
}

TEST_F(BrokenAssetsTest, BrokenSceneStopsTheGameNamingTheFile) {
    const fs::path scene = assets / "Scene" / "Main.json";
    Replace(scene, "\"name\": \"Main\"", "\"name\": \"Main\",\n  \"layer\": 1e999");
    const auto r = Play();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const size_t lastLine = r.err.rfind("beantobar: ");
    ASSERT_NE(lastLine, std::string::npos) << r.err;
    EXPECT_EQ(lastLine, 0u) << "the one line that says why: " << r.err;
    // Compared whole, up to the final line feed, so a second line after the message would fail as
    // well.
    EXPECT_EQ(r.err.substr(lastLine),
              "beantobar: the game's scene can't be loaded from " + assets.string() + ": " +
                  scene.string() + ":3:12: expected a number a double can hold, found 1e999\n");
    EXPECT_EQ(r.out, "");
}

// No part of play waits for a sound, so a damaged one is only silent: the error names its
// file, line and column, and the game plays on with everything else heard.
TEST_F(BrokenAssetsTest, ABrokenSoundIsNamedAndSilentWhilePlayGoesOn) {
    const fs::path chop = assets / "audio" / "chop.json";
    const fs::path music = assets / "audio" / "music.json";
    Write(chop, "{\"wave\": \"noise\",\n \"decya\": 0.1}");
    // Steps count from 1: C2 is step 1, the three dashes are steps 2 to 4, and the H2 put in place
    // of G2 is step 5.
    Replace(music, "\"C2 - - - G2", "\"C2 - - - H2");
    const auto r = RunProcess(binary.string(), {"--headless", "--frames", "30", "--save",
                                                (dir / "prefs.sqlite3").string(), "--audio-out",
                                                (dir / "out.wav").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(chop.string() + ":2:2: at /decya: unknown key \"decya\""),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(music.string() + ":"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("step 5: \"H2\" is not a note"), std::string::npos) << r.err;
    // 30 frames of a sixtieth of a second make 0.5 s, so the broken sounds did not shorten the
    // run.
    EXPECT_NE(r.out.find("played 0.5 s (30 frames)"), std::string::npos) << r.out;
    // A frame of play is 48000 / 60 = 800 stereo samples of 4 bytes. The file must therefore hold
    // the 44-byte header and at least 29 frames of sound, 44 + 92800 = 92844 bytes, which leaves
    // room for one frame less than the 30 played.
    EXPECT_GT(fs::file_size(dir / "out.wav"), 44u + 29u * 800u * 4u - 1u);
}
