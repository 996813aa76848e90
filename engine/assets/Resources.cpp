/*
 * Resolves relative resource paths to files under one root folder and reads them as text or JSON
 * settings. Both loaders go through FileFor first; text is read from disk on every call, while
 * parsed settings stay in a cache that shares one state object with the root.
 */
#include "engine/assets/Resources.h"

#include "engine/assets/AssetError.h"
#include "engine/assets/AssetFiles.h"
#include "engine/assets/JsonReader.h"

namespace engine {

namespace {
struct State {
    std::filesystem::path root = "assets";
    // Owns what LoadSettings returns, so those pointers last only until ClearCache.
    std::unordered_map<std::string, std::unique_ptr<nlohmann::json>> settings;
};
State& S() {
    static State s;
    return s;
}

// `out` is written only on success; `tooLarge` lets the caller tell an oversized file from an
// unreadable one.
bool ReadFile(const std::filesystem::path& file, std::string& out, bool& tooLarge) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    auto bytes = ReadWholeFile(file, kAssetFileLimit, &tooLarge);
    if (!bytes)
        return false;
    out = std::move(*bytes);
    return true;
}
} // namespace

void Resources::SetRoot(const std::filesystem::path& root) {
    S().root = root;
    // Keys are relative paths, so entries from the old root would otherwise answer for the new
    // one.
    ClearCache();
}

const std::filesystem::path& Resources::Root() {
    return S().root;
}

std::optional<std::filesystem::path> Resources::FileFor(const std::string& path,
                                                        const char* extension) {
    const std::filesystem::path rel(path);
    if (path.empty() || rel.is_absolute())
        return std::nullopt;
    // Compares whole elements: "a..b" passes, but "ui/../x" is refused even though it stays inside
    // the root.
    for (const auto& part : rel)
        if (part == "..")
            return std::nullopt;
    // Appended, not replaced: "ui/menu.v2" with ".txt" becomes "ui/menu.v2.txt".
    return S().root / (path + extension);
}

std::optional<TextAsset> Resources::LoadText(const std::string& path) {
    auto file = FileFor(path, ".txt");
    std::string text;
    bool tooLarge = false;
    if (!file || !ReadFile(*file, text, tooLarge)) {
        // The caller logs the miss in its own words; the file is kept for the start-up message.
        AssetError missing;
        missing.file = file ? file->string() : path;
        missing.message = tooLarge ? TooLargeMessage() : "missing or not a readable file";
        AssetErrors::Remember(missing);
        return std::nullopt;
    }
    return TextAsset{file->stem().string(), std::move(text), file->string()};
}

const nlohmann::json* Resources::LoadSettings(const std::string& path,
                                              const std::vector<std::string>* keys) {
    auto& cache = S().settings;
    // A hit returns before `keys` is looked at. Failures are not cached, so a later call tries the
    // file again.
    if (auto it = cache.find(path); it != cache.end())
        return it->second.get();
    auto file = FileFor(path, ".json");
    std::error_code ec;
    // Absence yields nullptr with nothing reported, unlike malformed content.
    if (!file || !std::filesystem::exists(*file, ec))
        return nullptr;
    AssetError error;
    auto asset = ReadJsonAsset(file->string(), error);
    if (!asset) {
        AssetErrors::Report(error);
        return nullptr;
    }
    if (keys) {
        try {
            if (!asset->value.is_object())
                throw JsonValueError("", "expected an object of settings, found " +
                                             DescribeJsonValue(asset->value));
            RejectUnknownKeys(asset->value, "", *keys, "the settings file");
        } catch (const JsonValueError& refused) {
            AssetErrors::Report(JsonValueAssetError(file->string(), asset->text, refused));
            return nullptr;
        }
    }
    auto value = std::make_unique<nlohmann::json>(std::move(asset->value));
    return cache.emplace(path, std::move(value)).first->second.get();
}

// Invalidates every pointer LoadSettings has handed out; SetRoot does so too.
void Resources::ClearCache() {
    S().settings.clear();
}

} // namespace engine
