/*
 * Parses tab-separated text into rows that are found by their first cell. LoadTable unwraps an
 * asset and passes its text to LoadTableByText, which walks the lines once, takes the field names
 * from one of them and gives each row it builds to D2Table::Add. Damage is counted in the table's
 * `faults` rather than thrown, and parsing goes on where it can, so a caller has to look at that
 * count before relying on the rows.
 */
#include "game/core/RefData/D2TableMgr.h"

#include <string_view>

namespace game {

namespace {

bool IsSpace(char c) {
    // isspace is undefined for negative values, which the bytes of non-ASCII text are where char
    // is signed; hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Carriage returns count as white space, so the last cell of a line ending in "\r\n" comes out
// without one.
std::string Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// The parts are views into `text`, which must outlive them. Empty parts are kept unless dropped on
// request: "a\t" gives "a" and "", and an empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator, bool dropEmpty) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t to = text.find(separator, from);
        if (to == std::string_view::npos)
            to = text.size();
        const std::string_view part = text.substr(from, to - from);
        if (!dropEmpty || !part.empty())
            parts.push_back(part);
        from = to + 1;
    }
    return parts;
}

} // namespace

bool D2Table::Add(D2Row row) {
    if (auto it = index_.find(row.key); it != index_.end()) {
        // The later row takes over the earlier one's position, so the index needs no change.
        rows_[it->second] = std::move(row);
        return false;
    }
    // Index first, then move: the key must be copied while `row` still holds it, and the size
    // before the push is the new row's position.
    index_.emplace(row.key, rows_.size());
    rows_.push_back(std::move(row));
    return true;
}

const D2Row* D2Table::Find(const std::string& key) const {
    auto it = index_.find(key);
    // A later Add with the same key overwrites the row behind this pointer.
    return it == index_.end() ? nullptr : &rows_[it->second];
}

// Reports without counting; the parser's `fault` lambda raises the count and then calls this.
void D2TableMgr::Fault(const D2Table& table, int fileLine, int column, const std::string& message) {
    engine::AssetError e;
    e.file = table.file;
    e.line = fileLine;
    e.column = column;
    e.message = message;
    engine::AssetErrors::Report(e);
}

D2Table D2TableMgr::LoadTable(const engine::TextAsset* asset, int fieldLine, int contentLine) {
    if (!asset) {
        // The loader has said which file is missing; a missing table is not a sound one.
        D2Table none;
        none.faults = 1;
        return none;
    }
    return LoadTableByText(asset->name, asset->text, fieldLine, contentLine, asset->file);
}

D2Table D2TableMgr::LoadTableByText(const std::string& tableName, const std::string& tableText,
                                    int fieldLine, int contentLine, const std::string& file) {
    D2Table table;
    table.file = file.empty() ? tableName : file;
    const auto fault = [&table](int line, int column, const std::string& message) {
        ++table.faults;
        Fault(table, line, column, message);
    };
    // Returning here also ensures that the check of the last character at the end has one to read.
    if (Trim(tableText).empty()) {
        fault(0, 0,
              "the table is empty; expected a description line, a line of field names "
              "and one line per row");
        return table;
    }
    bool haveFields = false;
    // Empty lines do not count; a line of white space keeps its number but holds nothing. The
    // file's own line numbers (empty lines included) go into messages.
    int number = 0;
    int fileLine = 0;
    for (std::string_view text : Split(tableText, '\n', false)) {
        ++fileLine;
        if (text.empty())
            continue;
        ++number;
        if (Trim(text).empty())
            continue;
        if (number == fieldLine) {
            table.fields.clear();
            table.fieldColumns.clear();
            table.fieldsLine = fileLine;
            for (std::string_view name : Split(text, '\t', false)) {
                table.fields.push_back(Trim(name));
                // Columns count bytes from 1 and point at the name itself: in "id\t name" the
                // second field starts at offset 3, has one leading space, and gets column 5. A
                // blank name gets the start of its cell.
                const size_t lead = name.find_first_not_of(" \t\r");
                table.fieldColumns.push_back(
                    static_cast<int>(name.data() - text.data()) +
                    static_cast<int>(lead == std::string_view::npos ? 0 : lead) + 1);
            }
            if (std::none_of(table.fields.begin(), table.fields.end(),
                             [](const std::string& f) { return !f.empty(); })) {
                engine::Log::Error(fmt::format("ParseTable fieldCnt <= 0, name:{0}", tableName));
                ++table.faults;
                return table;
            }
            haveFields = true;
        } else if (number >= contentLine) {
            // Happens when the field line held nothing but white space: it used up its number, so
            // no later line can supply the names.
            if (!haveFields) {
                engine::Log::Error(fmt::format(
                    "ParseTable fieldCnt null(fieldLine: {0}), name: {1}", fieldLine, tableName));
                ++table.faults;
                return table;
            }
            const auto cells = Split(text, '\t', false);
            const auto& fields = table.fields;
            // A lone cell is skipped when the table has several fields, but is a whole row in a
            // table with one.
            if (cells.size() < 2 && cells.size() < fields.size()) {
                engine::Log::Warning(
                    fmt::format("这是一个空行,表:{0} , 行:{1}", tableName, number));
                ++table.faults;
                continue;
            }
            D2Row row;
            // The key is kept untrimmed, unlike the cells, so "7" and "7 " are different rows.
            row.key = std::string(cells[0]);
            row.line = number;
            row.fileLine = fileLine;
            // Each field gets an entry, empty where the line ran out; cells beyond the last field
            // are dropped. `columns` covers just the cells present, so it can be shorter than
            // `fields`.
            for (std::size_t f = 0; f < fields.size(); ++f) {
                row.cells[fields[f]] = f < cells.size() ? Trim(cells[f]) : std::string();
                if (f < cells.size())
                    row.columns.push_back(static_cast<int>(cells[f].data() - text.data()) + 1);
            }
            // The short row is still kept. With three fields, "7\tbean" is reported at column 7,
            // just past its end, naming the third field.
            if (cells.size() < fields.size())
                fault(fileLine, static_cast<int>(text.size()) + 1,
                      fmt::format("the row has {0} of the table's {1} cells (cut short?); "
                                  "expected a cell for {2}",
                                  cells.size(), fields.size(), fields[cells.size()]));
            // `row` has been moved from after this call, so the message takes the key from
            // `cells`. A duplicate does not raise `faults`.
            if (!table.Add(std::move(row)))
                engine::Log::Warning(fmt::format(
                    "ParseTable duplicate key {0} at line {1}, name: {2}, the later row replaces "
                    "the earlier one",
                    std::string(cells[0]), number, tableName));
        }
    }
    // A file is written whole, line feed and all; a last line without one was cut off in the
    // middle, and its last cell may be cut too.
    if (tableText.back() != '\n')
        fault(fileLine, static_cast<int>(tableText.size() - tableText.rfind('\n') - 1) + 1,
              "the last line has no line feed, so the file may be cut short; expected every line "
              "to end with one");
    // Rows read before or after a fault are returned along with the count.
    return table;
}

} // namespace game
