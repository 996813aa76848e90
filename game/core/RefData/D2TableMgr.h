#pragma once

#include "game/core/RefData/RefBase.h"

#include "engine/assets/AssetError.h"
#include "engine/assets/Resources.h"
#include "engine/log/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace game {

// One data row of a table: its key (the first cell as written), its line and its cells.
struct D2Row {
    std::string key;
    int line = 0;
    D2Line cells;
    // Where the row stands in the file, for messages: the file's own line number (empty lines
    // counted) and each present cell's byte column, in field order.
    int fileLine = 0;
    std::vector<int> columns;
};

// A loaded table: rows by key, kept in the order the text gives them.
class D2Table {
public:
    // Adds the row under its key; a key already there is replaced in its place and the call
    // returns false.
    bool Add(D2Row row);
    const D2Row* Find(const std::string& key) const;

    // The field names, in column order, with the file's line that gives them and each name's
    // byte column there.
    std::vector<std::string> fields;
    int fieldsLine = 0;
    std::vector<int> fieldColumns;
    // Columns a reader asked for that the table lacks, each told once.
    mutable std::vector<std::string> missingTold;
    // The file the table was read from (or its name when it came from elsewhere), and how many
    // faults reading it reported: a table with faults is not one the game can rely on.
    std::string file;
    int faults = 0;

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    std::vector<D2Row>::const_iterator begin() const { return rows_.begin(); }
    std::vector<D2Row>::const_iterator end() const { return rows_.end(); }

private:
    std::vector<D2Row> rows_;
    std::unordered_map<std::string, std::size_t> index_;
};

// The name of row type V's table: its class name without the first three letters, in lower
// case ("RefShop" -> "shop").
template <class V> std::string RefTableName() {
    std::string name = RefClassName(typeid(V));
    name.erase(0, std::min<std::size_t>(3, name.size()));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// Turns tab-separated text into tables and tables into typed rows.
class D2TableMgr {
public:
    // An empty table, with a fault, when there is no asset.
    static D2Table LoadTable(const engine::TextAsset* asset, int fieldLine, int contentLine);
    // Faults (an empty text, a row with fewer cells than fields, a key-only row, no field line,
    // a last line without its line feed: a file cut short) are reported naming `file` (the
    // table's name when empty), the line and the column.
    static D2Table LoadTableByText(const std::string& tableName, const std::string& tableText,
                                   int fieldLine, int contentLine, const std::string& file = "");
    // Loads every row of the table into the cache under the key its row type names. A row
    // that fails is reported and skipped; the others still load. True only when the whole
    // table was sound: it had rows, reading it found no fault, and every row loaded.
    template <class K, class V>
    static bool LoadByTable(std::map<K, V>& cache, const D2Table& table);
    // Reports a fault of the table at a line and byte column of its file (0: the whole).
    static void Fault(const D2Table& table, int fileLine, int column, const std::string& message);

private:
    template <class K> static K ToKey(const std::string& text);
};

template <class K> K D2TableMgr::ToKey(const std::string& text) {
    if constexpr (std::is_same_v<K, std::string>) {
        return text;
    } else if constexpr (std::is_enum_v<K>) {
        if (auto value = ParseEnumName<K>(text))
            return *value;
        throw RefRowError("key \"" + text + "\" names no value of " + RefClassName(typeid(K)));
    } else if constexpr (std::is_same_v<K, int>) {
        return ParseRefInt(text).value_or(0);
    } else if constexpr (std::is_floating_point_v<K>) {
        return static_cast<K>(ParseRefFloat(text).value_or(0.0f));
    } else {
        static_assert(std::is_integral_v<K>, "unsupported key type of a reference table");
        K value{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size())
            throw RefRowError("key \"" + text + "\" is not a " + RefClassName(typeid(K)));
        return value;
    }
}

template <class K, class V>
bool D2TableMgr::LoadByTable(std::map<K, V>& cache, const D2Table& table) {
    static_assert(std::is_base_of_v<RefBase, V>, "rows of a reference table derive from RefBase");
    const std::string name = RefTableName<V>();
    std::set<K> loaded;
    int count = 0;
    int failed = 0;
    const int cellFaultsBefore = RefBase::cellFaults;
    for (const D2Row& row : table) {
        ++count;
        try {
            V value;
            const std::string keyName = value.GetFirstKeyName();
            const auto keyCell = row.cells.find(keyName);
            if (keyCell == row.cells.end())
                throw RefRowError("the table has no key column \"" + keyName + "\"");
            const K key = ToKey<K>(keyCell->second);
            // The cells of one row must never leak into the next, even when this one fails.
            struct ClearLine {
                ~ClearLine() {
                    RefBase::lineValue.clear();
                    RefBase::place = {};
                }
            } clearLine;
            RefBase::place = {&table, &row};
            value.LoadByLine(row.cells, row.line);
            if (!loaded.insert(key).second)
                engine::Log::Warning(fmt::format(
                    "LoadTable:<{0}> duplicate key {1} at line {2}, the later row replaces the "
                    "earlier one",
                    name, keyCell->second, row.line));
            cache.insert_or_assign(key, std::move(value));
        } catch (const std::exception& e) {
            ++failed;
            engine::Log::Error(e.what());
            engine::Log::Error(fmt::format(
                "{0}表第{1}行解析错误 字段填写错误或是枚举不存在或是存在空行", name, count));
        }
    }
    engine::Log::Info(fmt::format("LoadTable:<{0}> end !!! cnt:{1}", name, count));
    if (count == 0 && table.faults == 0)
        Fault(table, 0, 0,
              "the table has no rows; expected a description line, a line of field "
              "names and one line per row");
    return count > 0 && table.faults == 0 && failed == 0 && RefBase::cellFaults == cellFaultsBefore;
}

} // namespace game
