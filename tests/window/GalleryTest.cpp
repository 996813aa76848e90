// The game's look at fixed moments of a first session, at a phone's 540 x 960, compared with the
// pictures kept under tests/gallery/. A change that alters the look on purpose regenerates them
// with `bash scripts/update-gallery.sh`; any other change that alters them fails here.
#include "WindowTestSupport.h"

#include "support/References.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::LoadPng;
using testing_support::RunGame;
using testing_support::TempDir;

struct Moment {
    const char* name;  // the reference is tests/gallery/<name>.png
    const char* input; // scripted pointer input from the start of play
    int frames;        // of 1/60 s
    // What the store holds before the game starts, "KEY=VALUE ..." (whole numbers); none: a
    // fresh store.
    const char* stored = "";
    // Seconds the player has been away when the game starts (--away); none: not away.
    const char* away = nullptr;
};

void PrintTo(const Moment& m, std::ostream* os) {
    *os << m.name;
}

// Steps to the first tree's pad from the start point and stays there.
const char* kToFirstTree = "0.2 down 270 250\n0.25 drag 210 315\n1.2 up 210 315\n";

// The factory open with line 1 fed; in the hall kind 1's first shelf bought, its next shelf and
// the first counter on sale.
constexpr const char* kFactoryOpen =
    "GARDENLV=1 FACTORYLV=1 ISLOCK1=0 COCOANUM=20 CHOCOLATENUM1=1 COUNTERLV=0";
// Everything bought: six trees, five lines, every shelf, both counters and a worker on every
// slot, with customers coming in.
constexpr const char* kEverything =
    "GARDENLV=6 FACTORYLV=5 ISLOCK1=0 ISLOCK2=0 ISLOCK3=0 ISLOCK4=0 ISLOCK5=0 COCOANUM=100 "
    "CHOCOLATENUM1=6 CHOCOLATENUM2=4 CHOCOLATENUM3=3 CHOCOLATENUM4=2 CHOCOLATENUM5=1 COUNTERLV=2 "
    "ENDNOW=1 LOCKPORTERNUM=5 LOCKSELLERNUM=2 PORTEREMPLOYLV1=1 PORTEREMPLOYLV2=1 "
    "PORTEREMPLOYLV3=1 PORTEREMPLOYLV4=1 PORTEREMPLOYLV5=1 FARMEREMPLOYLV1=1 FARMEREMPLOYLV2=1 "
    "FARMEREMPLOYLV3=1 SELLEREMPLOYLV1=1 SELLEREMPLOYLV2=1 Gold=5000";
// The open factory of kFactoryOpen started again on a store that kept its goods: six pods in the
// first tree's crate, twelve bars in line 1's pickup and three carried.
constexpr const char* kGoodsKept =
    "GARDENLV=1 FACTORYLV=1 ISLOCK1=0 COCOANUM=20 CHOCOLATENUM1=1 COUNTERLV=0 CRATECOCOA0=6 "
    "DISPLAYCHOCOLATE1=12 PLAYERCARRYCHOCOLATE0=1 PLAYERCARRYCHOCOLATE1=1 PLAYERCARRYCHOCOLATE2=1";
// Up through the back door into the hall, then a little to the right.
const char* kIntoTheHall = "0.2 down 270 250\n0.3 drag 270 330\n2.2 drag 300 270\n2.8 up 300 270\n";

// Up past the intake, then right until just behind it.
const char* kBehindTheIntake =
    "0.2 down 270 250\n0.25 drag 270 330\n1.0 drag 330 250\n1.7 up 330 250\n";

const Moment kMoments[] = {
    // A fresh store: the gold counter, the first pad and the hint to drag.
    {"start", "", 30},
    // The first tree has just been paid for; its crate stands empty.
    {"first_tree", kToFirstTree, 150},
    // Standing at the trunk long enough to chop the crate full.
    {"crate_full", kToFirstTree, 1260},
    // The first crate full and the intake still locked: the guide's marker hangs over the
    // intake's free pad, beside the start, not over the drop zone where nothing would happen.
    {"guide_intake", "", 30, "GARDENLV=1 CRATECOCOA0=10"},
    // A few steps right, at the open factory: the intake with its drop zone, line 1's machines
    // and pickup with their pads, and line 2's pad on its fenced plot beside the pickup alley.
    {"factory", "0.2 down 270 250\n0.25 drag 330 250\n0.75 up 330 250\n", 240, kFactoryOpen},
    // Between the intake and the roaster: the prices of the roaster, the disintegrator across the
    // belt and line 1's two stations, none hidden behind a machine.
    {"stations", "0.2 down 270 250\n0.25 drag 329 261\n1.267 up 329 261\n", 240, kFactoryOpen},
    // In the hall once the factory is open: a bought shelf of kind 1, the next one's pad and the
    // first counter's.
    {"market", "0.2 down 270 250\n0.3 drag 270 330\n2.2 drag 330 250\n2.45 up 330 250\n", 200,
     kFactoryOpen},
    // Goods restored after a restart: the pickup's rack and its count, the bars on the back and
    // the HUD's counter of them.
    {"goods_restored", "", 30, kGoodsKept},
    // The hall with everything bought: sellers at both counters, customers coming in to shop.
    {"customers", kIntoTheHall, 900, kEverything},
    // The hiring panel opened from the Workers button with 250 gold and two farmer slots open:
    // the first hire (200) bright, the second (300) greyed, the gold bright above the backdrop.
    {"hiring", "0.3 down 472 883\n0.35 up 472 883\n", 40, "GARDENLV=2 EMPLOYOBJ=2 Gold=250"},
    // Up and right, just behind the intake's locked tarpaulin, which stands between the camera
    // and the character: the character shows through it in its tint.
    {"behind_the_intake", kBehindTheIntake, 150, "GARDENLV=1"},
    // The pause button tapped: the world dimmed and still behind "Resume" and "Settings".
    {"pause", "0.3 down 380 895\n0.35 up 380 895\n", 40},
    // The gear tapped on a store whose sliders were moved: the values it holds, vibration off.
    {"settings", "0.3 down 300 895\n0.35 up 300 895\n", 40,
     "settings.sound=35 settings.music=100 settings.vibration=0"},
    // "Reset progress" tapped in the settings: the question that says the old game is kept.
    {"reset_question", "0.3 down 300 895\n0.35 up 300 895\n0.6 down 270 275\n0.65 up 270 275\n",
     60},
    // Back after an hour away with everything bought and staffed: the welcome-back card over the
    // HUD, the hour, what the farmers, porters and sellers did, the gold and Collect; the gold
    // counter behind it still without the gold its coins will bring.
    {"welcome_back", "", 30, kEverything, "3600"},
};

// How far two pictures may drift apart before the look counts as changed: a pixel differs when a
// channel is more than `channelTolerance` away, and at most `differingShare` of them may differ.
// That lets an edge move by a pixel or a colour round differently on another rasteriser build,
// while a shape that moves, a colour that changes or a label that goes is caught.
constexpr int channelTolerance = 24;
constexpr double differingShare = 0.005;

struct Difference {
    int differing = 0;
    int total = 0;
};

Difference Compare(const app::RgbaImage& a, const app::RgbaImage& b) {
    Difference d;
    d.total = a.width * a.height;
    for (size_t i = 0; i + 3 < a.pixels.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > channelTolerance) {
                ++d.differing;
                break;
            }
    return d;
}

struct Gallery : ::testing::TestWithParam<Moment> {
    void SetUp() override { testing_support::UseSoftwareDisplay(); }
};

} // namespace

TEST_P(Gallery, LooksAsItsReference) {
    const Moment& m = GetParam();
    TempDir dir;
    std::ofstream(dir / "input.txt") << m.input;
    std::istringstream stored(m.stored);
    for (std::string pair; stored >> pair;) {
        const size_t eq = pair.find('=');
        ASSERT_NE(eq, std::string::npos) << pair;
        const auto set = RunGame({"prefs", "set", pair.substr(0, eq), "int", pair.substr(eq + 1),
                                  "--save", (dir / "prefs.db").string()});
        ASSERT_EQ(set.exitCode, 0) << set.err;
    }
    const fs::path shot = dir / "shot.png";
    std::vector<std::string> args = {"--screenshot", shot.string(),
                                     "--frames",     std::to_string(m.frames),
                                     "--screen",     "540x960",
                                     "--save",       (dir / "prefs.db").string(),
                                     "--input",      (dir / "input.txt").string()};
    if (m.away)
        args.insert(args.end(), {"--away", m.away});
    const auto r = RunGame(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const fs::path reference = fs::path(BEANTOBAR_GALLERY_DIR) / (std::string(m.name) + ".png");
    if (testing_support::RewritingReferences("BEANTOBAR_UPDATE_GALLERY")) {
        fs::create_directories(reference.parent_path());
        fs::copy_file(shot, reference, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "wrote " << reference;
    }

    const auto expected = LoadPng(reference.string());
    ASSERT_FALSE(expected.pixels.empty())
        << reference << " is missing: bash scripts/update-gallery.sh makes it";
    const auto actual = LoadPng(shot.string());
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    const Difference d = Compare(actual, expected);
    if (d.differing > differingShare * d.total) {
        // Kept beside the test run, to be looked at next to the reference.
        const fs::path kept = fs::current_path() / "gallery" / (std::string(m.name) + ".png");
        fs::create_directories(kept.parent_path());
        fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
        ADD_FAILURE() << m.name << ": " << d.differing << " of " << d.total
                      << " pixels differ from " << reference << "; this run's picture is " << kept;
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, Gallery, ::testing::ValuesIn(kMoments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GalleryCompare, CountsOnlyPixelsBeyondTheTolerance) {
    struct Case {
        int shift; // how far one channel of two of the eight pixels moves
        int expected;
    };
    for (const Case c : {Case{0, 0}, Case{channelTolerance, 0}, Case{channelTolerance + 1, 2}}) {
        app::RgbaImage a;
        a.width = 4;
        a.height = 2;
        a.pixels.assign(32, 100);
        app::RgbaImage b = a;
        b.pixels[0] = static_cast<unsigned char>(100 + c.shift);
        b.pixels[16 + 2] = static_cast<unsigned char>(100 - c.shift); // blue of the fifth pixel
        EXPECT_EQ(Compare(a, b).differing, c.expected) << "shift " << c.shift;
    }
}
