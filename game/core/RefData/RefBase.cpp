/*
 * Turns the text cells of one table row into typed values and reports the cells that don't fit. A
 * row first has its cells stored by LoadByLine; the typed getters then look a cell up by field
 * name, parse it strictly, and either return a value or report the fault and throw. The stored
 * cells, the row's place and the fault count are static, shared by every row type, so one row must
 * finish loading before the next begins.
 */
#include "game/core/RefData/RefBase.h"

#include "game/core/RefData/D2TableMgr.h"

#include "engine/assets/AssetError.h"
#include "engine/assets/JsonReader.h"
#include "engine/core/NumberText.h"
#include "engine/log/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace game {

namespace {

// Returns a view into the caller's text, so that text must outlive the result. The cast matters
// because isspace is undefined for negative char values, which bytes of UTF-8 text can be.
std::string_view TrimSpace(std::string_view s) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// from_chars takes no leading '+'; a table may write one.
std::string_view DropPlus(std::string_view s) {
    // "+5" becomes "5", but "+-5" keeps its plus so that from_chars rejects it; dropping the plus
    // would let it read as -5.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+')
        s.remove_prefix(1);
    return s;
}

} // namespace

std::optional<int> ParseRefInt(std::string_view text) {
    const std::string_view s = DropPlus(TrimSpace(text));
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops at the first character it can't use: "12abc" yields 12 with end at the "a",
    // so only the end check rejects it. A number beyond int's range sets ec.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

std::optional<float> ParseRefFloat(std::string_view text) {
    const std::string_view s = DropPlus(TrimSpace(text));
    if (s.empty())
        return std::nullopt;
    // Only digits, a point, a sign and an exponent: no "inf", "nan" or hexadecimal.
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' &&
            c != 'e' && c != 'E')
            return std::nullopt;
    float value = 0.0f;
    const auto [end, ec] = engine::FromChars(s.data(), s.data() + s.size(), value);
    // The loop above checks characters, not their order, so "1-2" gets past it; requiring end to
    // reach the end of the text guards against such leftovers.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> ParseRefBool(std::string_view text) {
    const std::string_view s = TrimSpace(text);
    const auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   // Only the cell's side is lowered, so the word compared against must be given
                   // in lower case.
                   return std::tolower(static_cast<unsigned char>(x)) == y;
               });
    };
    if (same(s, "true"))
        return true;
    if (same(s, "false"))
        return false;
    return std::nullopt;
}

std::string RefClassName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it
    // fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    if (const auto colon = name.rfind("::"); colon != std::string::npos)
        name.erase(0, colon + 2);
    return name;
}

void RefBase::LoadByLine(const D2Line& _value, int _line) {
    lineValue = _value;
    line = _line;
}

// The pointer leads into lineValue and holds only until the next LoadByLine or the loader's
// clearing after the row. An empty cell still gives a pointer; null means the column is absent.
// That case doesn't throw, but raising cellFaults makes LoadByTable return false.
const std::string* RefBase::Cell(const std::string& key) const {
    auto it = lineValue.find(key);
    if (it != lineValue.end())
        return &it->second;
    engine::Log::Error(CellError(key, ""));
    ++cellFaults;
    // Said once for the table in its own words, where its field names stand: a misspelt
    // header is one fault, not one for every row.
    if (const D2Table* table = place.table;
        table && std::find(table->missingTold.begin(), table->missingTold.end(), key) ==
                     table->missingTold.end()) {
        table->missingTold.push_back(key);
        engine::AssetError e;
        e.file = table->file;
        e.line = table->fieldsLine;
        const std::string closest = engine::ClosestName(key, table->fields);
        std::string names;
        for (size_t i = 0; i < table->fields.size(); ++i) {
            names += (i ? ", " : "") + table->fields[i];
            if (table->fields[i] == closest && i < table->fieldColumns.size())
                e.column = table->fieldColumns[i];
        }
        e.message = "the table has no column \"" + key + "\"" +
                    (closest.empty() ? "" : " (is \"" + closest + "\" it, misspelt?)") +
                    "; its columns are " + names;
        engine::AssetErrors::Report(e);
    }
    return nullptr;
}

void RefBase::BadCell(const std::string& key, const std::string& text,
                      const std::string& expected) const {
    ++cellFaults;
    engine::AssetError e;
    e.message = key + ": expected " + expected + ", found \"" + text + "\"";
    if (place.table && place.row) {
        e.file = place.table->file;
        e.line = place.row->fileLine;
        const auto& fields = place.table->fields;
        const auto f = std::find(fields.begin(), fields.end(), key);
        const auto index = static_cast<size_t>(f - fields.begin());
        // A key not among the fields gives an index equal to fields.size(), and a short row may
        // have fewer columns; the bound check then leaves the column unset.
        if (index < place.row->columns.size())
            e.column = place.row->columns[index];
    } else {
        e.file = TypeName() + " line " + std::to_string(line);
    }
    engine::AssetErrors::Report(e);
    // LoadByTable catches this, logs its text and skips the row.
    throw RefRowError(CellError(key, text));
}

std::string RefBase::CellError(const std::string& key, const std::string& text) const {
    return fmt::format("表\"{0}\"：第{1}行第{2}列数据填写错误: {3}", TypeName(), line, key, text);
}

int RefBase::GetInt(const std::string& key) const {
    const std::string* text = Cell(key);
    if (!text || TrimSpace(*text).empty())
        return 0;
    // This tests whether a value was parsed, not the value itself, so a cell of "0" returns 0 here
    // and doesn't reach BadCell.
    if (auto value = ParseRefInt(*text))
        return *value;
    BadCell(key, *text, "a whole number from -2147483648 to 2147483647");
}

float RefBase::GetFloat(const std::string& key) const {
    const std::string* text = Cell(key);
    if (!text || TrimSpace(*text).empty())
        return 0.0f;
    if (auto value = ParseRefFloat(*text))
        return *value;
    BadCell(key, *text, "a decimal number no larger than 3.4e38");
}

bool RefBase::GetBool(const std::string& key) const {
    const std::string* text = Cell(key);
    if (!text || TrimSpace(*text).empty())
        return false;
    if (auto value = ParseRefBool(*text))
        return *value;
    BadCell(key, *text, "true or false");
}

// Text is returned untrimmed, unlike the numeric and bool readers, so spaces around it are kept.
std::string RefBase::GetString(const std::string& key) const {
    const std::string* text = Cell(key);
    return text ? *text : std::string();
}

} // namespace game
