/*
 * Each test writes a settings asset into a temporary folder that stands in as the resource root,
 * then asks SDKBundle about its switches, token and reports. WriteSettings drives most of them: it
 * swaps the file, empties the resource cache and resets SDKBundle, so the next question reads the
 * new text. Log captures check the other half of the behaviour, namely what an asset that is
 * missing, malformed or partly wrong makes the service report. The resource root and SDKBundle's
 * state are shared by the whole process, so the fixture puts both back after each test.
 */
#include "game/services/SDKBundle.h"

#include "game/core/Singleton.h"

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using engine::Log;
using engine::LogCapture;
using engine::Resources;
using game::SDKBundle;
using game::SDKBundleSettings;

namespace {

const std::string kNoSettings =
    "SDKBundle: no usable settings asset at SDKBundle/Settings; analytics and attribution stay off";

// Points the resources at a folder of its own for the test's settings asset.
struct SDKBundleTest : ::testing::Test {
    // Initialised before the constructor body runs, so it holds the root as it was before SetRoot
    // changes it.
    std::filesystem::path previousRoot = Resources::Root();
    // The process id keeps test processes that run at the same time out of each other's folder.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("sdkbundle-test-" + std::to_string(::getpid()));

    // The reset comes after the new root is set, so settings remembered from an earlier test
    // cannot answer in this one.
    SDKBundleTest() {
        std::filesystem::create_directories(root / "SDKBundle");
        Resources::SetRoot(root);
        SDKBundle::Reset();
    }
    // The old root is back before the folder goes, so nothing is left pointing at a deleted
    // directory, and the reset drops what was read from it.
    ~SDKBundleTest() override {
        Resources::SetRoot(previousRoot);
        SDKBundle::Reset();
        std::filesystem::remove_all(root);
    }
    // Replaces the asset; the next look at the settings reads it.
    void WriteSettings(const std::optional<std::string>& text) {
        const auto file = root / "SDKBundle" / "Settings.json";
        // Removing a file that does not exist is no error, so the first write of a test passes
        // here too. With no text given, the asset stays missing.
        std::filesystem::remove(file);
        // The stream is a temporary that closes at the end of its statement, so the whole text is
        // in the file before anyone reads it.
        if (text)
            std::ofstream(file) << *text;
        // Both steps are needed: the resources may hold the old asset, and SDKBundle holds the
        // settings it made from it.
        Resources::ClearCache();
        SDKBundle::Reset();
    }
    // A complete asset with everything off and empty, but for one value.
    static std::string With(const std::string& key, const nlohmann::json& value) {
        nlohmann::json values = {{"enableGameAnalytics", false},
                                 {"gameAnalyticsAndroidGameKey", ""},
                                 {"gameAnalyticsAndroidSecretKey", ""},
                                 {"gameAnalyticsIosGameKey", ""},
                                 {"gameAnalyticsIosSecretKey", ""},
                                 {"facebookAppId", ""},
                                 {"enableAdjust", false},
                                 {"adjustIOSToken", ""},
                                 {"adjustAndroidToken", ""},
                                 {"EditorIdfa", ""}};
        // A key that is not in the list is added beside the ten good ones. With("enableAdjst",
        // true) therefore gives eleven keys, with the correct enableAdjust still there and false.
        values[key] = value;
        return values.dump();
    }
};

} // namespace

TEST_F(SDKBundleTest, TokenHasEveryBlankRemovedButIsStoredAsGiven) {
    struct Case {
        std::string raw;
        std::string token;
    };
    // Only the space character is removed, inside the text as well as at its ends: " ab c d "
    // gives "abcd", while the tab in "a\tb" stays.
    const Case cases[] = {
        {" ab c d ", "abcd"}, {"abcd", "abcd"}, {"   ", ""}, {"", ""}, {"a\tb", "a\tb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.raw + "'");
        WriteSettings(With("adjustAndroidToken", c.raw));
        EXPECT_EQ(SDKBundle::getToken(), c.token);
        ASSERT_NE(SDKBundle::SDKSettings(), nullptr);
        // The stripping belongs to getToken alone. UpdateAdjustToken returns the token with its
        // spaces, and token() then gives that same raw text.
        EXPECT_EQ(SDKBundle::UpdateAdjustToken(*SDKBundle::SDKSettings()), c.raw);
        EXPECT_EQ(SDKBundle::token(), c.raw);
    }
}

TEST_F(SDKBundleTest, SwitchesComeFromTheAsset) {
    WriteSettings(With("enableAdjust", true));
    EXPECT_TRUE(SDKBundle::IsEnableAdjust());
    EXPECT_FALSE(SDKBundle::IsEnableGameAnalytics());
    // The second write replaces the whole asset, so enableAdjust falls back to false instead of
    // carrying over from the first.
    WriteSettings(With("enableGameAnalytics", true));
    EXPECT_FALSE(SDKBundle::IsEnableAdjust());
    EXPECT_TRUE(SDKBundle::IsEnableGameAnalytics());
}

TEST_F(SDKBundleTest, UnusableAssetAnswersSwitchedOffWithOneError) {
    struct Case {
        const char* what;
        std::optional<std::string> text;
    };
    // The cases fail at different stages: no file, text that does not parse, JSON of the wrong
    // shape, and a sound object with one unknown key. That last one makes the whole asset
    // unusable, unlike a value of the wrong type.
    const Case cases[] = {
        {"missing", std::nullopt},
        {"not JSON", "{\"enableAdjust\": tr"},
        {"not an object", "[1]"},
        {"a misspelt key", With("enableAdjst", true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.text);
        // Created after WriteSettings, so it catches only what the questions below cause.
        LogCapture log;
        // Twelve questions are asked per case, yet the summary error may appear once, so a failed
        // load must not be reported again on each call.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(SDKBundle::SDKSettings(), nullptr);
            EXPECT_FALSE(SDKBundle::IsEnableAdjust());
            EXPECT_FALSE(SDKBundle::IsEnableGameAnalytics());
            EXPECT_EQ(SDKBundle::getToken(), "");
        }
        EXPECT_EQ(log.Count(kNoSettings), 1);
        // Other lines, such as one naming the misspelt key, may come with the summary, but they
        // must be errors too.
        for (const auto& line : log.Lines())
            EXPECT_EQ(line.level, Log::Level::Error) << line.text;
    }
}

TEST_F(SDKBundleTest, MisspeltKeyIsNamedWithItsPlaceAndTheKeyMeant) {
    WriteSettings(With("enableAdjst", true));
    LogCapture log;
    EXPECT_EQ(SDKBundle::SDKSettings(), nullptr);
    bool named = false;
    // Both parts must stand in the same message. The column after the line number is left open.
    for (const std::string& text : log.Texts())
        named |= text.find("Settings.json:1:") != std::string::npos &&
                 text.find("unknown key \"enableAdjst\" (did you mean \"enableAdjust\"?)") !=
                     std::string::npos;
    EXPECT_TRUE(named) << "the error names the file, the place and the key meant";
}

TEST_F(SDKBundleTest, BadKeysAreNamedAndValuesNeverLogged) {
    // Two values have the wrong type and several keys are absent, yet the asset stays usable. A
    // bad value reads as off or empty while its neighbours keep theirs.
    WriteSettings(R"({"enableAdjust": "yes-please", "adjustAndroidToken": 1234567,
                      "gameAnalyticsAndroidSecretKey": "s3cr3t-value", "enableGameAnalytics": true})");
    LogCapture log;
    ASSERT_NE(SDKBundle::SDKSettings(), nullptr);
    EXPECT_FALSE(SDKBundle::IsEnableAdjust());
    EXPECT_TRUE(SDKBundle::IsEnableGameAnalytics()) << "the good keys are still read";
    EXPECT_EQ(SDKBundle::SDKSettings()->gameAnalyticsAndroidSecretKey, "s3cr3t-value");
    EXPECT_EQ(SDKBundle::getToken(), "");
    bool namedSwitch = false, namedToken = false;
    for (const std::string& text : log.Texts()) {
        namedSwitch |= text.find("enableAdjust") != std::string::npos;
        namedToken |= text.find("adjustAndroidToken") != std::string::npos;
        // A rejected value is the likeliest to be quoted in an error, so both are searched for,
        // along with the secret that was read correctly.
        EXPECT_EQ(text.find("yes-please"), std::string::npos) << text;
        EXPECT_EQ(text.find("1234567"), std::string::npos) << text;
        EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    }
    EXPECT_TRUE(namedSwitch);
    EXPECT_TRUE(namedToken);
    EXPECT_EQ(log.Count(kNoSettings), 0);
}

TEST_F(SDKBundleTest, ShippedAssetHasEveryKeyAndEverythingOff) {
    // No reset is needed after this change of root: the constructor has just reset SDKBundle and
    // nothing has asked for settings since, so the first read happens here.
    Resources::SetRoot(BEANTOBAR_ASSET_DIR);
    LogCapture log;
    ASSERT_NE(SDKBundle::SDKSettings(), nullptr);
    // Not even a warning is accepted, so a key that gets reported in the shipped asset fails the
    // test.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{});
    EXPECT_FALSE(SDKBundle::IsEnableAdjust());
    EXPECT_FALSE(SDKBundle::IsEnableGameAnalytics());
    EXPECT_EQ(SDKBundle::getToken(), "");
}

TEST_F(SDKBundleTest, ResetOfTheSingletonsForgetsSettingsTokenAndReports) {
    WriteSettings(With("adjustAndroidToken", "tok"));
    SDKBundle::OnGameStarted();
    SDKBundle::LevelStart(1, 1);
    EXPECT_EQ(SDKBundle::UpdateAdjustToken(*SDKBundle::SDKSettings()), "tok");
    EXPECT_EQ(SDKBundle::Reports().gameStarted, 1);
    EXPECT_EQ(SDKBundle::Reports().lastLevelStart,
              (game::SDKBundleReports::Level{1, 1, std::nullopt}));

    game::ResetAllSingletons();
    EXPECT_EQ(SDKBundle::token(), "");
    EXPECT_EQ(SDKBundle::Reports().gameStarted, 0);
    EXPECT_FALSE(SDKBundle::Reports().lastLevelStart);
    // The file still exists, so settings that were forgotten can be loaded again.
    ASSERT_NE(SDKBundle::SDKSettings(), nullptr) << "read afresh after the reset";
    // With the file and the cached resource both gone, only a copy kept by SDKBundle itself could
    // still answer. Null proves that the reset dropped it.
    std::filesystem::remove(root / "SDKBundle" / "Settings.json");
    Resources::ClearCache();
    game::ResetAllSingletons();
    EXPECT_EQ(SDKBundle::SDKSettings(), nullptr) << "a second reset forgets the settings too";
}
