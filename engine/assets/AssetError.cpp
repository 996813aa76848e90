/*
 * Turns an asset error into one line of text and keeps the first one in a single process-wide
 * slot, which later errors leave alone until it is cleared.
 */
#include "engine/assets/AssetError.h"

#include "engine/log/Log.h"

#include <optional>

namespace engine {

namespace {
// Built on the first call, so other static initialisers can already use it.
std::optional<AssetError>& FirstError() {
    static std::optional<AssetError> first;
    return first;
}
} // namespace

std::string AssetError::Text() const {
    std::string text = file;
    if (line > 0) {
        text.append(":").append(std::to_string(line));
        if (column > 0)
            text.append(":").append(std::to_string(column));
    }
    text.append(": ");
    if (!pointer.empty())
        text.append("at ").append(pointer).append(": ");
    text.append(message);
    for (size_t i = 0; i < includedFrom.size(); ++i)
        text.append(i == 0 ? "; included from " : ", from ").append(includedFrom[i]);
    return text;
}

void AssetErrors::Report(const AssetError& error) {
    Log::Error(error.Text());
    Remember(error);
}

void AssetErrors::Remember(const AssetError& error) {
    if (!FirstError())
        FirstError() = error;
}

const AssetError* AssetErrors::First() {
    // Points into the slot itself, so Clear invalidates it.
    return FirstError() ? &*FirstError() : nullptr;
}

void AssetErrors::Clear() {
    FirstError().reset();
}

} // namespace engine
