#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// A packaged text file, read whole.
struct TextAsset {
    std::string name; // last path element, without extension
    std::string text;
    std::string file = {}; // where it stands on disk, for messages
};

// The game's packaged resources, found by a relative path without extension under one root
// folder: text assets are .txt files, settings assets and templates .json files.
class Resources {
public:
    static void SetRoot(const std::filesystem::path& root);
    static const std::filesystem::path& Root();

    // The file for a resource path and extension; none when the path leaves the root.
    static std::optional<std::filesystem::path> FileFor(const std::string& path,
                                                        const char* extension);

    // None when the asset is missing (or is not a regular file).
    static std::optional<TextAsset> LoadText(const std::string& path);
    // A JSON settings asset, cached after the first load; none when missing or malformed
    // (an error names the file, the line and column, and what was expected). With `keys`, it
    // must be an object holding no other key, so a misspelt one is an error too.
    static const nlohmann::json* LoadSettings(const std::string& path,
                                              const std::vector<std::string>* keys = nullptr);

    static void ClearCache();
};

} // namespace engine
