#pragma once

#include "engine/assets/AssetError.h"

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A value of a JSON asset that a typed read refused: where it is (its JSON pointer) and what
// was expected there. `atKey` points the message at the member's name rather than its value
// (an unknown key).
class JsonValueError : public std::runtime_error {
public:
    JsonValueError(std::string pointer, const std::string& message, bool atKey = false);
    const std::string& pointer() const { return pointer_; }
    bool atKey() const { return atKey_; }

private:
    std::string pointer_;
    bool atKey_;
};

// How deep arrays and objects may nest in an asset; far beyond any template, and shallow
// enough that every reader may recurse.
constexpr int kJsonDepthLimit = 128;

// Strict reading of a JSON asset's text. None, with `error` naming the file, the line and
// column and what was wrong, when the text is empty, is not JSON, nests deeper than
// kJsonDepthLimit or holds a number no double can hold (1e999).
std::optional<nlohmann::json> ParseJsonAsset(std::string_view text, const std::string& file,
                                             AssetError& error);

// The file's text and its JSON; none with `error` set when it can't be read or parsed. A file
// that is not there is "missing" in the error's message.
struct JsonAsset {
    std::string text;
    nlohmann::json value;
};
std::optional<JsonAsset> ReadJsonAsset(const std::string& file, AssetError& error);

// Where the value at `pointer` starts in valid JSON text (with `atKey`, where its member name
// starts), as a line and a byte column from 1; {0, 0} when the text holds no such value. A
// member given twice is found where it was last given, the one the parsed value keeps.
struct TextPosition {
    int line = 0;
    int column = 0;
};
TextPosition LocateJsonPointer(std::string_view text, std::string_view pointer, bool atKey = false);

// The asset error for a refused value, placed by its pointer in the file's text.
AssetError JsonValueAssetError(const std::string& file, std::string_view text,
                               const JsonValueError& refused);

// A JSON pointer one step further: `pointer` + "/" + the escaped key or index.
std::string JsonPointerChild(const std::string& pointer, std::string_view key);
std::string JsonPointerChild(const std::string& pointer, size_t index);

// An exception's message without the JSON library's "[json.exception.type_error.302] " prefix
// (and, for its parse errors, without the position that the asset error gives).
std::string PlainJsonReason(const std::string& what);

// A short description of a value for a message: "\"seven\"", "1e+23", "an object".
std::string DescribeJsonValue(const nlohmann::json& value);

// Typed reads of one object of a JSON asset. Each read names its member; a member of the wrong
// kind or out of range throws a JsonValueError at its pointer.
class JsonObjectReader {
public:
    // Throws when `value` is not an object; `what` names it in that message ("a node").
    JsonObjectReader(const nlohmann::json& value, std::string pointer, const char* what);

    const std::string& pointer() const { return pointer_; }
    std::string PointerOf(std::string_view key) const { return JsonPointerChild(pointer_, key); }

    // The member; none when absent.
    const nlohmann::json* Find(std::string_view key);
    std::string String(std::string_view key, std::string fallback);
    bool Bool(std::string_view key, bool fallback);
    int Int(std::string_view key, int fallback, int lowest, int highest);
    float Float(std::string_view key, float fallback, float lowest, float highest);
    // Three numbers, each within +-`limit`.
    glm::vec3 Vec3(std::string_view key, glm::vec3 fallback, float limit);
    const nlohmann::json* Array(std::string_view key);
    const nlohmann::json* Object(std::string_view key);

private:
    const nlohmann::json& value_;
    std::string pointer_;
    const char* what_;
};

// The known name that `name` is a likely misspelling of (at most two edits away); empty when
// there is none.
std::string ClosestName(std::string_view name, const std::vector<std::string>& known);

// Throws for the first key of `object` outside `known`, naming what `what` takes (and the
// closest known key when one is a likely misspelling), so a misspelt key is an error rather
// than silence.
void RejectUnknownKeys(const nlohmann::json& object, const std::string& pointer,
                       const std::vector<std::string>& known, const std::string& what);

} // namespace engine
