#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace game {

// The cells of one table row: field name -> cell text.
using D2Line = std::unordered_map<std::string, std::string>;

class D2Table;
struct D2Row;

// The table and row a row type is being loaded from.
struct RefRowPlace {
    const D2Table* table = nullptr;
    const D2Row* row = nullptr;
};

// The names of an enumeration that table cells may hold. An enumeration read from a table
// defines EnumNames<E> with `static constexpr std::array<std::pair<std::string_view, E>, N>
// entries`.
template <class E> struct EnumNames;

// The value an exact name stands for; none when the enumeration has no such name.
template <class E> std::optional<E> ParseEnumName(std::string_view name) {
    for (const auto& [text, value] : EnumNames<E>::entries)
        if (text == name)
            return value;
    return std::nullopt;
}

// A row that cannot be loaded; the table loader reports it and goes on with the next row.
class RefRowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict cell readers: the whole text (white space around it aside) must be the value.
// A whole number within 32 bits, with an optional sign.
std::optional<int> ParseRefInt(std::string_view text);
// A finite decimal number, optionally with an exponent.
std::optional<float> ParseRefFloat(std::string_view text);
// "true" or "false" in any case.
std::optional<bool> ParseRefBool(std::string_view text);

// A class name without its namespaces ("game::RefShop" -> "RefShop").
std::string RefClassName(const std::type_info& type);

// Base of the typed rows of a reference table. While a row loads, its cells sit in lineValue
// and the typed readers below take their values from there.
class RefBase {
public:
    static inline D2Line lineValue;
    // Where the row being loaded stands, so a fault names the file, line and column; the table
    // loader sets it around each row.
    static inline RefRowPlace place;
    // Faults the readers have reported (a bad cell, a missing column), so the loader can tell a
    // sound table from one that only loaded.
    static inline int cellFaults = 0;
    int line = 0;

    RefBase() = default;
    RefBase(const RefBase&) = default;
    RefBase(RefBase&&) = default;
    RefBase& operator=(const RefBase&) = default;
    RefBase& operator=(RefBase&&) = default;
    virtual ~RefBase() = default;

    // The column whose cell is the row's key in the typed cache.
    virtual std::string GetFirstKeyName() const = 0;
    // Takes the row's cells and line number; a row type reads its fields after calling this.
    virtual void LoadByLine(const D2Line& _value, int _line);

    // The row type's class name, as error lines name it.
    std::string TypeName() const { return RefClassName(typeid(*this)); }

protected:
    // An empty cell reads as 0 / false / ""; a cell that does not parse is reported at its
    // place and fails the row (RefRowError); a column the table lacks is reported and reads as
    // empty.
    int GetInt(const std::string& key) const;
    float GetFloat(const std::string& key) const;
    bool GetBool(const std::string& key) const;
    std::string GetString(const std::string& key) const;
    // An empty cell or a missing column reads as the enumeration's 0 value; a cell naming no
    // value fails the whole row (RefRowError).
    template <class E> E GetEnum(const std::string& key) const;

private:
    // The cell text, or none after reporting that the table lacks the column.
    const std::string* Cell(const std::string& key) const;
    std::string CellError(const std::string& key, const std::string& text) const;
    // Reports the cell at its place with what was expected, then fails the row.
    [[noreturn]] void BadCell(const std::string& key, const std::string& text,
                              const std::string& expected) const;
};

template <class E> E RefBase::GetEnum(const std::string& key) const {
    const std::string* text = Cell(key);
    if (!text || text->empty())
        return static_cast<E>(0);
    if (auto value = ParseEnumName<E>(*text))
        return *value;
    std::string names;
    for (const auto& [name, value] : EnumNames<E>::entries)
        names += (names.empty() ? "" : ", ") + std::string(name);
    BadCell(key, *text, "one of " + names);
}

} // namespace game
