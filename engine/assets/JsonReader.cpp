/*
 * Turns asset text into JSON values, and a refusal of that text into a message with its line and
 * column. ParseJsonAsset runs the library's event parser into DomBuilder, which stops at the first
 * syntax error, repeated key or excess nesting. A value refused later, by JsonObjectReader or
 * RejectUnknownKeys, is known only by the JSON pointer in its JsonValueError, so
 * JsonValueAssetError has Locator scan the text again for the place. That is why ReadJsonAsset
 * hands back the text together with the value.
 */
#include "engine/assets/JsonReader.h"

#include "engine/assets/AssetFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace engine {

using json = nlohmann::json;

namespace {

TextPosition PositionOf(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    TextPosition p{1, 1};
    const size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    // At offset 0 the search above still looks at the first byte, so a newline there must not
    // count as one before it.
    if (offset > 0 && lineStart != std::string_view::npos) {
        p.line += static_cast<int>(std::count(text.begin(), text.begin() + lineStart + 1, '\n'));
        p.column = static_cast<int>(offset - lineStart);
    } else {
        p.column = static_cast<int>(offset) + 1;
    }
    return p;
}

// Where nesting first goes deeper than the limit (the opening bracket), outside strings.
size_t OffsetPastDepth(std::string_view text, int limit) {
    // Used once DomBuilder has refused the depth, so the text up to that bracket is well formed
    // and counting brackets of both kinds together is enough.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so that \" does not end the string and let
            // brackets inside it be counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // With a limit of 2, "[[[" gives offset 2: the same third bracket that DomBuilder's
            // Open refuses when two containers are already open.
            if (++depth > limit)
                return i;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return text.size();
}

// Builds the document from the parser's events, as the library's own builder does, but keeps
// the offset and reason of a failure and refuses nesting beyond the limit.
class DomBuilder : public json::json_sax_t {
public:
    explicit DomBuilder(json& root) : root_(root) {}

    // Add returns a pointer that is never null, so as a bool it tells the parser to go on.
    bool null() override { return Add(nullptr); }
    bool boolean(bool v) override { return Add(v); }
    bool number_integer(number_integer_t v) override { return Add(v); }
    bool number_unsigned(number_unsigned_t v) override { return Add(v); }
    bool number_float(number_float_t v, const string_t&) override { return Add(v); }
    bool string(string_t& v) override { return Add(std::move(v)); }
    bool binary(binary_t& v) override { return Add(json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return Open(json::object()); }
    bool key(string_t& k) override {
        json& object = *stack_.back();
        // The library keeps the last of two members of one name without a word: a file that
        // gives a key twice says two things, and is refused.
        if (object.contains(k)) {
            failed_ = true;
            duplicate_ = k;
            return false;
        }
        // Makes the member at once, holding null, and remembers its place; the value event that
        // follows fills it through Add.
        member_ = &object[k];
        lastKey_ = k;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(json::array()); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t offset, const std::string& token,
                     const json::exception& e) override {
        failed_ = true;
        // The library counts the byte it stopped at; a number too large for a double (its "out
        // of range" error) is placed where the number starts.
        offset_ = offset > 0 ? offset - 1 : 0;
        // For "1e999" starting at offset 10 the parser reports 15, and taking off the token's 5
        // bytes gives 10 again.
        if (e.id == 406) {
            offset_ = offset >= token.size() ? offset - token.size() : 0;
            reason_ = "expected a number a double can hold, found " + token;
        } else {
            reason_ = PlainJsonReason(e.what());
        }
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    bool failed() const { return failed_; }
    // The key given twice, and the pointer of the object that gives it; empty when none was.
    const std::string& duplicate() const { return duplicate_; }
    const std::string& objectPointer() const { return pointer_.back(); }
    size_t offset() const { return offset_; }
    const std::string& reason() const { return reason_; }

private:
    // Puts a value where the parser now stands (the root, the end of the open array, or the member
    // key() has just made) and returns its place in the tree. Open stacks that place, so later
    // events fill the container itself and not a copy.
    json* Add(json v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        *member_ = std::move(v);
        return member_;
    }
    // Refuses before anything is added, when kJsonDepthLimit containers are already open. No
    // offset is noted here; ParseJsonAsset finds the bracket again with OffsetPastDepth.
    bool Open(json v) {
        if (static_cast<int>(stack_.size()) >= kJsonDepthLimit) {
            tooDeep_ = true;
            return false;
        }
        // Has to come before Add: an array's size is then still the index the new container will
        // get, so opening the third element of the array at /a gives /a/2.
        if (!stack_.empty())
            pointer_.push_back(stack_.back()->is_array()
                                   ? JsonPointerChild(pointer_.back(), stack_.back()->size())
                                   : JsonPointerChild(pointer_.back(), lastKey_));
        stack_.push_back(Add(std::move(v)));
        return true;
    }
    bool Close() {
        stack_.pop_back();
        // The root put nothing on this list when it opened, so the first entry stays when it
        // closes.
        if (pointer_.size() > 1)
            pointer_.pop_back();
        return true;
    }

    json& root_;
    // The containers now open, outermost first. An array gets no new element while one of its
    // elements is still open, so its growth can't move a container this list points at.
    std::vector<json*> stack_;
    std::vector<std::string> pointer_ = {""}; // of each open container but the root's, and ""
    json* member_ = nullptr;
    std::string lastKey_, duplicate_;
    bool tooDeep_ = false;
    bool failed_ = false;
    size_t offset_ = 0;
    std::string reason_;
};

// Reads JSON text just far enough to find where a pointer leads; the text is known to parse.
class Locator {
public:
    explicit Locator(std::string_view text) : t_(text) {}

    // The offset of the second member named `key` in the object at the pointer; npos when
    // there is none.
    size_t FindSecondKey(std::string_view pointer, const std::string& key) {
        const size_t object = Find(pointer, false);
        if (object == std::string_view::npos || object >= t_.size() || t_[object] != '{')
            return std::string_view::npos;
        // Find has moved the cursor to the object; asking Member for the second match makes it
        // stop there, with keyAt on that name's opening quote.
        i_ = object;
        size_t keyAt = 0;
        return Member(key, keyAt, 2) ? keyAt : std::string_view::npos;
    }

    // The offset of the value (or member name) at the pointer; npos when there is none.
    size_t Find(std::string_view pointer, bool atKey) {
        // Takes the pointer one token at a time, with i_ on the value reached so far. In
        // {"a":[5,7]} the pointer /a/1 goes to the bracket at offset 5, then to the 7 at offset 8;
        // /a with atKey gives 1, the quote of the name. An empty pointer means the whole document.
        i_ = 0;
        Space();
        size_t keyAt = i_;
        while (!pointer.empty()) {
            if (pointer.front() != '/')
                return std::string_view::npos;
            pointer.remove_prefix(1);
            const size_t slash = pointer.find('/');
            const std::string token = Unescape(pointer.substr(0, slash));
            // The rest keeps its leading slash, which the next round asks for: "/a/b" leaves "/b"
            // after the token "a".
            pointer = slash == std::string_view::npos ? std::string_view() : pointer.substr(slash);
            if (i_ >= t_.size())
                return std::string_view::npos;
            if (t_[i_] == '{') {
                if (!Member(token, keyAt))
                    return std::string_view::npos;
            } else if (t_[i_] == '[') {
                if (!Element(token))
                    return std::string_view::npos;
                // An element has no name, so its value stands in for one when a name is asked for.
                keyAt = i_;
            } else {
                return std::string_view::npos;
            }
        }
        return atKey ? keyAt : i_;
    }

private:
    // Undoes the escapes JsonPointerChild writes. It goes through once from the left, so "~01"
    // becomes "~1"; replacing "~1" and "~0" in separate passes could turn it into a slash.
    static std::string Unescape(std::string_view token) {
        std::string out;
        for (size_t k = 0; k < token.size(); ++k) {
            if (token[k] == '~' && k + 1 < token.size() &&
                (token[k + 1] == '0' || token[k + 1] == '1')) {
                out += token[k + 1] == '0' ? '~' : '/';
                ++k;
            } else {
                out += token[k];
            }
        }
        return out;
    }

    void Space() {
        while (i_ < t_.size() &&
               (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r'))
            ++i_;
    }
    // At the opening quote; leaves i_ after the closing one.
    std::string_view SkipString() {
        const size_t from = i_++;
        while (i_ < t_.size()) {
            const char c = t_[i_++];
            if (c == '\\')
                ++i_;
            else if (c == '"')
                break;
        }
        // The view keeps both quotes, which SameKey counts on. A backslash as the last byte can
        // push i_ past the end, hence the min.
        return t_.substr(from, std::min(i_, t_.size()) - from);
    }
    // Moves past one value without checking its form: a string to its closing quote, a number or
    // word to the next delimiter, a container to the bracket that brings the depth back to 0.
    void SkipValue() {
        Space();
        if (i_ >= t_.size())
            return;
        if (t_[i_] == '"') {
            SkipString();
            return;
        }
        if (t_[i_] != '{' && t_[i_] != '[') {
            while (i_ < t_.size() &&
                   std::string_view(",]} \t\r\n").find(t_[i_]) == std::string_view::npos)
                ++i_;
            return;
        }
        int depth = 0;
        while (i_ < t_.size()) {
            const char c = t_[i_];
            // Strings are skipped whole, so a bracket inside one does not change the depth.
            if (c == '"') {
                SkipString();
                continue;
            }
            ++i_;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return;
        }
    }
    static bool SameKey(std::string_view quoted, const std::string& key) {
        if (quoted.find('\\') == std::string_view::npos)
            return quoted.size() >= 2 && quoted.substr(1, quoted.size() - 2) == key;
        try {
            return json::parse(quoted).get<std::string>() == key;
        } catch (const std::exception&) {
            return false;
        }
    }
    // At '{': moves to the value of the last member named `key` (with `nth`, of the nth).
    bool Member(const std::string& key, size_t& keyAt, int nth = 0) {
        ++i_;
        size_t foundKey = std::string_view::npos, foundValue = 0;
        int seen = 0;
        for (;;) {
            Space();
            if (i_ >= t_.size() || t_[i_] != '"')
                break;
            const size_t at = i_;
            const std::string_view name = SkipString();
            Space();
            if (i_ >= t_.size() || t_[i_] != ':')
                break;
            ++i_;
            Space();
            if (SameKey(name, key)) {
                foundKey = at;
                foundValue = i_;
                // With nth 0 this never holds, so the scan runs to the end of the object and the
                // last match stays, as it does in the library's own objects.
                if (++seen == nth)
                    break;
            }
            SkipValue();
            Space();
            if (i_ >= t_.size() || t_[i_] != ',')
                break;
            ++i_;
        }
        if (foundKey == std::string_view::npos)
            return false;
        // Both places are set only on success; after a failure keyAt is untouched, but the cursor
        // has moved.
        keyAt = foundKey;
        i_ = foundValue;
        return true;
    }
    // At '[': moves to element `token`.
    bool Element(const std::string& token) {
        // At most nine digits, so the number fits an unsigned long even of 32 bits and stoul can't
        // throw.
        if (token.empty() || token.size() > 9 ||
            token.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const size_t index = std::stoul(token);
        ++i_;
        for (size_t k = 0;; ++k) {
            Space();
            if (i_ >= t_.size() || t_[i_] == ']')
                return false;
            if (k == index)
                return true;
            SkipValue();
            Space();
            if (i_ >= t_.size() || t_[i_] != ',')
                return false;
            ++i_;
        }
    }

    std::string_view t_;
    // The cursor the helpers share. It may end up beyond the text, so each of them compares it
    // with the size before reading a byte there.
    size_t i_ = 0;
};

// The least number of letters added, removed or changed to turn one name into the other. One row
// is enough: row[j] is the distance to the first j letters of b, and diagonal keeps the value of
// the row before that has just been overwritten. Two swapped letters count as two changes, so
// "tiem" is 2 from "time".
int EditDistance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Always throws. For "tiem" where "time" and "loop" are known the message reads: unknown key
// "tiem" (did you mean "time"?), followed by the list of keys taken. The true at the end places
// the error at the key's name and not at its value.
void RejectKey(const std::string& key, const std::string& pointer,
               const std::vector<std::string>& known, const std::string& what) {
    std::string list;
    for (const auto& k : known)
        list += (list.empty() ? "" : ", ") + k;
    const std::string closest = ClosestName(key, known);
    std::string message = "unknown key \"" + key + "\"";
    if (!closest.empty())
        message += " (did you mean \"" + closest + "\"?)";
    message += known.empty() ? "; " + what + " takes no keys" : "; " + what + " takes " + list;
    throw JsonValueError(JsonPointerChild(pointer, key), message, true);
}

} // namespace

// Only a strictly smaller distance replaces the best so far, so of two equally close names the
// first in the list wins; empty when none is within two edits. Very short names match easily: any
// two-letter name is within two edits of any other.
std::string ClosestName(std::string_view name, const std::vector<std::string>& known) {
    std::string closest;
    int best = 3; // a misspelling is at most two edits away
    for (const auto& k : known)
        if (const int d = EditDistance(name, k); d < best) {
            best = d;
            closest = k;
        }
    return closest;
}

std::string PlainJsonReason(const std::string& what) {
    // The position the library puts in its parse errors is replaced by the asset error's own.
    size_t from = 0;
    if (const size_t column = what.find(", column "); column != std::string::npos)
        if (const size_t colon = what.find(": ", column); colon != std::string::npos)
            from = colon + 2;
    if (from == 0 && what.rfind("[json.exception.", 0) == 0)
        if (const size_t close = what.find("] "); close != std::string::npos)
            from = close + 2;
    return what.substr(from);
}

JsonValueError::JsonValueError(std::string pointer, const std::string& message, bool atKey)
    : std::runtime_error(message), pointer_(std::move(pointer)), atKey_(atKey) {}

std::optional<json> ParseJsonAsset(std::string_view text, const std::string& file,
                                   AssetError& error) {
    error = AssetError{};
    error.file = file;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        error.message = "the file is empty; expected JSON";
        return std::nullopt;
    }
    json root;
    DomBuilder builder(root);
    if (json::sax_parse(text, &builder))
        return root;
    // Only a parse error leaves an offset in the builder; for a repeated key or excess nesting the
    // place is looked up in the text below.
    size_t offset = builder.offset();
    if (!builder.duplicate().empty()) {
        offset = Locator(text).FindSecondKey(builder.objectPointer(), builder.duplicate());
        error.pointer = JsonPointerChild(builder.objectPointer(), builder.duplicate());
        error.message =
            "the key \"" + builder.duplicate() + "\" is given twice in one object; give it once";
    } else if (builder.tooDeep()) {
        offset = OffsetPastDepth(text, kJsonDepthLimit);
        error.message =
            "arrays and objects nest deeper than " + std::to_string(kJsonDepthLimit) + " levels";
    } else {
        error.message = builder.reason();
    }
    // A place that was not found arrives as npos, which PositionOf takes as the end of the text.
    const TextPosition p = PositionOf(text, offset);
    error.line = p.line;
    error.column = p.column;
    return std::nullopt;
}

std::optional<JsonAsset> ReadJsonAsset(const std::string& file, AssetError& error) {
    error = AssetError{};
    error.file = file;
    std::error_code ec;
    // With an error code the question does not throw; when the file system can't answer, the
    // result is also false and the file counts as missing.
    if (!std::filesystem::exists(file, ec)) {
        error.message = "missing";
        return std::nullopt;
    }
    std::optional<std::string> text;
    bool tooLarge = false;
    // A folder or a pipe exists too, but is never opened here: it leaves the text empty and is
    // reported as unreadable.
    if (std::filesystem::is_regular_file(file, ec))
        text = ReadWholeFile(file, kAssetFileLimit, &tooLarge);
    if (!text) {
        error.message = tooLarge ? TooLargeMessage() : "can't be read as a file";
        return std::nullopt;
    }
    JsonAsset asset{std::move(*text), {}};
    // Parses the text that is handed back, so a pointer refused later is looked up in the very
    // bytes the value came from.
    auto value = ParseJsonAsset(asset.text, file, error);
    if (!value)
        return std::nullopt;
    asset.value = std::move(*value);
    return asset;
}

TextPosition LocateJsonPointer(std::string_view text, std::string_view pointer, bool atKey) {
    const size_t offset = Locator(text).Find(pointer, atKey);
    // A pointer that leads nowhere gives a default position, not the end of the text that
    // PositionOf would settle on.
    if (offset == std::string_view::npos || offset >= text.size())
        return {};
    return PositionOf(text, offset);
}

// The text must be the one the refused value was parsed from, or the pointer may lead to another
// place or to none.
AssetError JsonValueAssetError(const std::string& file, std::string_view text,
                               const JsonValueError& refused) {
    AssetError e;
    e.file = file;
    e.pointer = refused.pointer();
    e.message = refused.what();
    const TextPosition p = LocateJsonPointer(text, refused.pointer(), refused.atKey());
    e.line = p.line;
    e.column = p.column;
    return e;
}

// Escapes the two characters that mean something in a pointer, so a key stays one token: "a/b"
// under /x gives /x/a~1b, which Locator turns back into "a/b".
std::string JsonPointerChild(const std::string& pointer, std::string_view key) {
    std::string out = pointer + "/";
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string JsonPointerChild(const std::string& pointer, size_t index) {
    return pointer + "/" + std::to_string(index);
}

// Containers are named and not printed, which keeps a message short however much they hold.
std::string DescribeJsonValue(const json& value) {
    switch (value.type()) {
    case json::value_t::number_float: {
        std::ostringstream number; // six digits say which number was meant
        number << value.get<double>();
        return number.str();
    }
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "an array";
    case json::value_t::string: {
        const std::string& s = value.get_ref<const std::string&>();
        return s.size() > 40 ? json(s.substr(0, 40)).dump() + "..." : value.dump();
    }
    default:
        return value.dump();
    }
}

JsonObjectReader::JsonObjectReader(const json& value, std::string pointer, const char* what)
    : value_(value), pointer_(std::move(pointer)), what_(what) {
    // Refusing anything but an object here means the getters can look up keys without asking
    // again.
    if (!value_.is_object())
        throw JsonValueError(pointer_, std::string("expected ") + what_ +
                                           " (a JSON object), found " + DescribeJsonValue(value_));
}

// Null means the key is absent. A member that holds a JSON null is found, so the typed getters
// refuse it and do not use the fallback.
const json* JsonObjectReader::Find(std::string_view key) {
    auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
}

std::string JsonObjectReader::String(std::string_view key, std::string fallback) {
    const json* v = Find(key);
    if (!v)
        return fallback;
    if (!v->is_string())
        throw JsonValueError(PointerOf(key), "expected a text, found " + DescribeJsonValue(*v));
    return v->get<std::string>();
}

bool JsonObjectReader::Bool(std::string_view key, bool fallback) {
    const json* v = Find(key);
    if (!v)
        return fallback;
    if (!v->is_boolean())
        throw JsonValueError(PointerOf(key),
                             "expected true or false, found " + DescribeJsonValue(*v));
    return v->get<bool>();
}

// The fallback is returned as it is, without the range check, so a caller may pass one outside the
// range to tell that the key was absent.
int JsonObjectReader::Int(std::string_view key, int fallback, int lowest, int highest) {
    const json* v = Find(key);
    if (!v)
        return fallback;
    const std::string expected = "expected a whole number from " + std::to_string(lowest) + " to " +
                                 std::to_string(highest) + ", found " + DescribeJsonValue(*v);
    // A number written 2.0 is stored as a float and refused, whole or not. An unsigned number
    // above INT64_MAX must be stopped before the conversion: 18446744073709551615 would become -1
    // and could pass the range.
    if (!v->is_number_integer() ||
        (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)))
        throw JsonValueError(PointerOf(key), expected);
    const int64_t n = v->get<int64_t>();
    if (n < lowest || n > highest)
        throw JsonValueError(PointerOf(key), expected);
    return static_cast<int>(n);
}

float JsonObjectReader::Float(std::string_view key, float fallback, float lowest, float highest) {
    const json* v = Find(key);
    if (!v)
        return fallback;
    // A value that is no number becomes NaN, which fails both comparisons, so one test refuses
    // wrong types and wrong ranges. Written as d < lowest || d > highest it would let NaN through.
    const double d = v->is_number() ? v->get<double>() : std::nan("");
    if (!(d >= lowest && d <= highest)) {
        std::ostringstream range;
        range << "expected a number from " << lowest << " to " << highest << ", found "
              << DescribeJsonValue(*v);
        throw JsonValueError(PointerOf(key), range.str());
    }
    // Rounding to float can't leave the range, as both of its ends are floats.
    return static_cast<float>(d);
}

glm::vec3 JsonObjectReader::Vec3(std::string_view key, glm::vec3 fallback, float limit) {
    const json* v = Find(key);
    if (!v)
        return fallback;
    std::ostringstream expected;
    expected << "expected [x, y, z], three numbers from " << -limit << " to " << limit;
    if (!v->is_array() || v->size() != 3)
        throw JsonValueError(PointerOf(key), expected.str() + ", found " + DescribeJsonValue(*v));
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
        const json& c = (*v)[static_cast<size_t>(i)];
        const double d = c.is_number() ? c.get<double>() : std::nan("");
        // The same NaN test as in Float, for one component; the error's pointer names that
        // component, so a bad y is placed at index 1 and not at the whole array.
        if (!(d >= -limit && d <= limit))
            throw JsonValueError(JsonPointerChild(PointerOf(key), static_cast<size_t>(i)),
                                 expected.str() + ", found " + DescribeJsonValue(c));
        out[i] = static_cast<float>(d);
    }
    return out;
}

// An absent key gives null and no error, so the caller must test the result before using it;
// Object does the same.
const json* JsonObjectReader::Array(std::string_view key) {
    const json* v = Find(key);
    if (v && !v->is_array())
        throw JsonValueError(PointerOf(key), "expected an array, found " + DescribeJsonValue(*v));
    return v;
}

const json* JsonObjectReader::Object(std::string_view key) {
    const json* v = Find(key);
    if (v && !v->is_object())
        throw JsonValueError(PointerOf(key), "expected an object, found " + DescribeJsonValue(*v));
    return v;
}

void RejectUnknownKeys(const json& object, const std::string& pointer,
                       const std::vector<std::string>& known, const std::string& what) {
    // Stops at the first unknown key in the library's order, which is by name and not by place in
    // the file: with "zoo" and "abc" both unknown, "abc" is reported. The value must be an object,
    // as an array would offer its indices as keys.
    for (auto& [key, value] : object.items())
        if (std::find(known.begin(), known.end(), key) == known.end())
            RejectKey(key, pointer, known, what);
}

} // namespace engine
