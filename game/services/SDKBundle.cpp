/*
 * Counts progress reports and serves the settings from one static State shared by the whole class.
 * The report calls raise counters, and LevelStart also keeps its arguments. The settings queries
 * go through SDKSettings, which tries the asset at most once between resets. Access through S()
 * also makes sure that the State is cleared together with the singletons.
 */
#include "game/services/SDKBundle.h"

#include "game/core/Singleton.h"

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <string>
#include <vector>

namespace game {

namespace {

struct State {
    std::string token;
    std::optional<SDKBundleSettings> settings;
    bool unusable = false; // reported once; a packaged asset does not appear later in the run
    SDKBundleReports reports;
    bool resetRegistered = false;
};

// Plain access without registering a resetter; Reset uses it so that clearing the state never adds
// one.
State& Raw() {
    static State s;
    return s;
}

State& S() {
    State& s = Raw();
    // A second run in the same process starts from nothing, like the singletons.
    if (!s.resetRegistered) {
        s.resetRegistered = true;
        detail::SingletonResetters().push_back([] {
            SDKBundle::Reset();
            Raw().resetRegistered = false;
        });
    }
    return s;
}

// Leaves `out` untouched on failure, so the "using false" in the warning holds only because the
// caller passes a field that starts as false. There is no conversion: the number 1 or the text
// "true" counts as a wrong type.
void Read(const nlohmann::json& values, const char* key, bool& out, const std::string& source) {
    auto it = values.find(key);
    if (it != values.end() && it->is_boolean())
        out = it->get<bool>();
    else
        engine::Log::Warning(source + ": " + key + " is missing or not true/false; using false");
}

void Read(const nlohmann::json& values, const char* key, std::string& out,
          const std::string& source) {
    auto it = values.find(key);
    if (it != values.end() && it->is_string())
        out = it->get<std::string>();
    else
        engine::Log::Warning(source + ": " + key + " is missing or not text; using none");
}

// Every key the settings file holds; any other is a misspelling that would leave a setting off.
const std::vector<std::string> kSettingsKeys = {
    "enableGameAnalytics",
    "gameAnalyticsAndroidGameKey",
    "gameAnalyticsAndroidSecretKey",
    "gameAnalyticsIosGameKey",
    "gameAnalyticsIosSecretKey",
    "facebookAppId",
    "enableAdjust",
    "adjustIOSToken",
    "adjustAndroidToken",
    "EditorIdfa",
};

} // namespace

SDKBundleSettings SDKBundleSettings::FromJson(const nlohmann::json& values,
                                              const std::string& source) {
    SDKBundleSettings s;
    Read(values, "enableGameAnalytics", s.enableGameAnalytics, source);
    Read(values, "gameAnalyticsAndroidGameKey", s.gameAnalyticsAndroidGameKey, source);
    Read(values, "gameAnalyticsAndroidSecretKey", s.gameAnalyticsAndroidSecretKey, source);
    Read(values, "gameAnalyticsIosGameKey", s.gameAnalyticsIosGameKey, source);
    Read(values, "gameAnalyticsIosSecretKey", s.gameAnalyticsIosSecretKey, source);
    Read(values, "facebookAppId", s.facebookAppId, source);
    Read(values, "enableAdjust", s.enableAdjust, source);
    Read(values, "adjustIOSToken", s.adjustIOSToken, source);
    Read(values, "adjustAndroidToken", s.adjustAndroidToken, source);
    Read(values, "EditorIdfa", s.EditorIdfa, source);
    return s;
}

// Has three states: loaded, failed and not tried yet. A failure is remembered so that repeated
// queries neither load nor log again. The pointer leads into the static State and is good only
// until Reset.
const SDKBundleSettings* SDKBundle::SDKSettings() {
    State& s = S();
    if (s.settings)
        return &*s.settings;
    if (s.unusable)
        return nullptr;
    const nlohmann::json* values = engine::Resources::LoadSettings(kSettingsPath, &kSettingsKeys);
    // An array or a plain value is treated like a missing asset. An empty object passes this test
    // and gives all defaults, with one warning for each of the ten keys.
    if (!values || !values->is_object()) {
        s.unusable = true;
        engine::Log::Error(std::string("SDKBundle: no usable settings asset at ") + kSettingsPath +
                           "; analytics and attribution stay off");
        return nullptr;
    }
    s.settings = SDKBundleSettings::FromJson(*values, kSettingsPath);
    return &*s.settings;
}

void SDKBundle::OnGameStarted() {
    ++S().reports.gameStarted;
}

void SDKBundle::LevelStart(int level, int attemptNum, std::optional<int> score) {
    auto& r = S().reports;
    ++r.levelStart;
    // Overwritten by each call: after LevelStart(3, 1) and LevelStart(3, 2) the count is 2 and
    // this holds level 3, attempt 2, no score.
    r.lastLevelStart = SDKBundleReports::Level{level, attemptNum, score};
}

void SDKBundle::LevelSuccess(int, int, std::optional<int>) {
    ++S().reports.levelSuccess;
}

void SDKBundle::LevelFailed(int, int, std::optional<int>) {
    ++S().reports.levelFailed;
}

void SDKBundle::LevelRestart(int, int, std::optional<int>) {
    ++S().reports.levelRestart;
}

void SDKBundle::SetPlayerLevel(int) {
    ++S().reports.setPlayerLevel;
}

void SDKBundle::ClearPlayerLevel() {
    ++S().reports.clearPlayerLevel;
}

// The event is counted before the null test, so one without properties counts too.
void SDKBundle::TrackCustomEvent(const std::string&, const EventProperties* eventProperties) {
    ++S().reports.customEvents;
    if (!eventProperties)
        return;
    // The bundle would forward each property; here they are only looked at.
    for ([[maybe_unused]] const auto& entry : *eventProperties) {
    }
}

void SDKBundle::TernDebuggerHide() {
    ++S().reports.debuggerHide;
}

bool SDKBundle::IsEnableGameAnalytics() {
    const SDKBundleSettings* s = SDKSettings();
    return s && s->enableGameAnalytics;
}

bool SDKBundle::IsEnableAdjust() {
    const SDKBundleSettings* s = SDKSettings();
    return s && s->enableAdjust;
}

// Works on a copy, so the cached settings keep their blanks. Only the space character goes: " ab
// c" becomes "abc", while a tab would stay. The result does not depend on enableAdjust, and it is
// empty when there are no settings.
std::string SDKBundle::getToken() {
    const SDKBundleSettings* s = SDKSettings();
    if (!s)
        return {};
    std::string token = s->adjustAndroidToken;
    std::erase(token, ' ');
    return token;
}

// Stores the token exactly as given, blanks included, for token() to return; getToken() reads the
// cached settings instead and never sees this value.
std::string SDKBundle::UpdateAdjustToken(const SDKBundleSettings& settings) {
    S().token = settings.adjustAndroidToken;
    return S().token;
}

const std::string& SDKBundle::token() {
    return S().token;
}

const SDKBundleReports& SDKBundle::Reports() {
    return S().reports;
}

// Clearing `unusable` lets the next query try the asset again. resetRegistered is left alone
// because the registered resetter is still in the list after a direct call; dropping the flag here
// would make S() add a second one.
void SDKBundle::Reset() {
    State& s = Raw();
    s.token.clear();
    s.settings.reset();
    s.unusable = false;
    s.reports = {};
}

} // namespace game
