#include "game/core/RefData/D2TableMgr.h"

#include <string_view>

namespace game {

namespace {

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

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
        rows_[it->second] = std::move(row);
        return false;
    }
    index_.emplace(row.key, rows_.size());
    rows_.push_back(std::move(row));
    return true;
}

const D2Row* D2Table::Find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &rows_[it->second];
}

D2Table D2TableMgr::LoadTable(const engine::TextAsset* asset, int fieldLine, int contentLine) {
    if (!asset)
        return {};
    return LoadTableByText(asset->name, asset->text, fieldLine, contentLine);
}

D2Table D2TableMgr::LoadTableByText(const std::string& tableName, const std::string& tableText,
                                    int fieldLine, int contentLine) {
    D2Table table;
    std::vector<std::string> fields;
    bool haveFields = false;
    // Empty lines do not count; a line of white space keeps its number but holds nothing.
    const auto lines = Split(tableText, '\n', true);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const std::string_view text = lines[i];
        if (Trim(text).empty())
            continue;
        if (number == fieldLine) {
            fields.clear();
            for (std::string_view name : Split(text, '\t', false))
                fields.push_back(Trim(name));
            if (std::none_of(fields.begin(), fields.end(),
                             [](const std::string& f) { return !f.empty(); })) {
                engine::Log::Error(fmt::format("ParseTable fieldCnt <= 0, name:{0}", tableName));
                return table;
            }
            haveFields = true;
        } else if (number >= contentLine) {
            if (!haveFields) {
                engine::Log::Error(fmt::format(
                    "ParseTable fieldCnt null(fieldLine: {0}), name: {1}", fieldLine, tableName));
                return table;
            }
            const auto cells = Split(text, '\t', false);
            if (cells.size() < 2 && cells.size() < fields.size()) {
                engine::Log::Warning(
                    fmt::format("这是一个空行,表:{0} , 行:{1}", tableName, number));
                continue;
            }
            D2Row row;
            row.key = std::string(cells[0]);
            row.line = number;
            for (std::size_t f = 0; f < fields.size(); ++f)
                row.cells[fields[f]] = f < cells.size() ? Trim(cells[f]) : std::string();
            if (!table.Add(std::move(row)))
                engine::Log::Warning(fmt::format(
                    "ParseTable duplicate key {0} at line {1}, name: {2}, the later row replaces "
                    "the earlier one",
                    std::string(cells[0]), number, tableName));
        }
    }
    return table;
}

} // namespace game
