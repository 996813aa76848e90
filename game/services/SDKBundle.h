#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace game {

// The publisher's settings for its analytics and attribution SDKs, supplied with each release.
struct SDKBundleSettings {
    bool enableGameAnalytics = false;
    std::string gameAnalyticsAndroidGameKey;
    std::string gameAnalyticsAndroidSecretKey;
    std::string gameAnalyticsIosGameKey;
    std::string gameAnalyticsIosSecretKey;
    std::string facebookAppId;
    bool enableAdjust = false;
    std::string adjustIOSToken;
    std::string adjustAndroidToken;
    std::string EditorIdfa;

    // The values of a settings asset. A key that is absent or of the wrong kind keeps its default
    // and is named in a warning that starts with `source`; values are never written to the log,
    // most of them are credentials.
    static SDKBundleSettings FromJson(const nlohmann::json& values, const std::string& source);
};

// How often each progress report was made. The reports go nowhere; the counts let the game's
// callers be checked.
struct SDKBundleReports {
    struct Level {
        int level = 0;
        int attemptNum = 0;
        std::optional<int> score;
        bool operator==(const Level&) const = default;
    };

    int gameStarted = 0;
    int levelStart = 0;
    int levelSuccess = 0;
    int levelFailed = 0;
    int levelRestart = 0;
    int setPlayerLevel = 0;
    int clearPlayerLevel = 0;
    int customEvents = 0;
    int debuggerHide = 0;
    std::optional<Level> lastLevelStart;
};

using EventProperties = std::map<std::string, nlohmann::json>;

// The game's way to the publisher's analytics bundle: progress reports, which are accepted and
// dropped, and the bundle's settings, which the analytics and attribution SDKs read.
class SDKBundle {
public:
    static constexpr const char* kSettingsPath = "SDKBundle/Settings";

    // The settings asset, loaded on first use; none when it is missing or unreadable, which one
    // error line says. The accessors below then answer as if everything were switched off.
    static const SDKBundleSettings* SDKSettings();

    static void OnGameStarted();
    static void LevelStart(int level, int attemptNum, std::optional<int> score = std::nullopt);
    static void LevelSuccess(int level, int attemptNum, std::optional<int> score = std::nullopt);
    static void LevelFailed(int level, int attemptNum, std::optional<int> score = std::nullopt);
    static void LevelRestart(int level, int attemptNum, std::optional<int> score = std::nullopt);
    static void SetPlayerLevel(int playerLevel);
    static void ClearPlayerLevel();
    static void TrackCustomEvent(const std::string& eventName,
                                 const EventProperties* eventProperties = nullptr);
    static void TernDebuggerHide();

    static bool IsEnableGameAnalytics();
    static bool IsEnableAdjust();
    // The attribution app token: the Android token with every blank removed.
    static std::string getToken();
    static std::string UpdateAdjustToken(const SDKBundleSettings& settings);
    static const std::string& token();

    static const SDKBundleReports& Reports();
    // Forgets the loaded settings, the token and the reports; ResetAllSingletons does it too.
    static void Reset();
};

} // namespace game
