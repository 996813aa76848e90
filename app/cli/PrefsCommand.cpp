/*
 * Runs one prefs sub-command against the store in two stages. First the words are checked, and for
 * `set` the value is parsed, without touching the store, so bad usage can't change anything. Then
 * the store is opened, read or edited, and after an edit its commit error decides the exit code.
 * Results go to `out` and complaints to `err`, so the output can be piped.
 */
#include "app/cli/PrefsCommand.h"

#include "app/cli/QuoteText.h"
#include "app/cli/SavePath.h"
#include "engine/core/NumberText.h"
#include "engine/prefs/PrefStore.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace app {

namespace {

const char* const kUsage =
    "usage: beantobar prefs list|get KEY|set KEY int|float|text VALUE|delete KEY [--save PATH]";

int Usage(std::ostream& err, const std::string& problem) {
    err << "prefs: " << problem << "\n" << kUsage << "\n";
    return 2;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Shortest text that reads back as the same float, with "." whatever the locale.
std::string FloatText(float value) {
    char buf[64];
    const auto [end, ec] = engine::ToChars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

// Whatever is neither int nor float is taken to be text; std::get throws if a further kind is ever
// added without a branch here.
std::string ValueText(const engine::PrefValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value))
        return FloatText(*f);
    return std::get<std::string>(value);
}

// In `list`, a tab or line break inside a key or text would break the one-line-per-key layout.
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!AppendEscape(c, out))
            out += c;
    return out;
}

// Compares with the names PrefKindName gives, the same ones `list` prints, so a kind copied from a
// listing is accepted by `set`.
std::optional<engine::PrefKind> ParseKind(const std::string& word) {
    for (auto kind : {engine::PrefKind::Int, engine::PrefKind::Float, engine::PrefKind::Text})
        if (word == engine::PrefKindName(kind))
            return kind;
    return std::nullopt;
}

// The whole text must be the number: no spaces, signs other than "-", or trailing characters.
std::optional<engine::PrefValue> ParseValue(engine::PrefKind kind, const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    switch (kind) {
    case engine::PrefKind::Int: {
        std::int32_t v = 0;
        const auto [end, ec] = std::from_chars(first, last, v);
        // A number too large for 32 bits, such as 2147483648, comes back as an error and is
        // refused, not wrapped.
        if (ec != std::errc() || end != last || text.empty())
            return std::nullopt;
        return engine::PrefValue(v);
    }
    case engine::PrefKind::Float: {
        float v = 0.0f;
        const auto [end, ec] = engine::FromChars(first, last, v);
        // nan and inf parse, but no value of the game is meant to be one.
        if (ec != std::errc() || end != last || text.empty() || !std::isfinite(v))
            return std::nullopt;
        return engine::PrefValue(v);
    }
    case engine::PrefKind::Text:
        return engine::PrefValue(text);
    }
    // The three kinds ParseKind hands out have all returned by now.
    return std::nullopt;
}

} // namespace

int RunPrefsCommand(const std::vector<std::string>& args, const std::string& savePath,
                    std::ostream& out, std::ostream& err) {
    if (args.empty())
        return Usage(err, "missing sub-command");
    const std::string& sub = args[0];
    // The sub-command itself is not counted: `set KEY int 5` has 3 operands, with the key in
    // args[1], the kind in args[2] and the value in args[3].
    const size_t operands = args.size() - 1;
    // Filled only by `set`, before the store is opened, and moved into the store at the end.
    std::optional<engine::PrefValue> newValue;
    if (sub == "list") {
        if (operands != 0)
            return Usage(err, "list takes no arguments, got " + Quoted(args[1]));
    } else if (sub == "get" || sub == "delete") {
        if (operands != 1)
            return Usage(err,
                         sub + " takes one KEY, got " + std::to_string(operands) + " arguments");
    } else if (sub == "set") {
        if (operands != 3)
            return Usage(err, "set takes KEY KIND VALUE, got " + std::to_string(operands) +
                                  " arguments");
        const auto kind = ParseKind(args[2]);
        if (!kind)
            return Usage(err, "unknown kind " + Quoted(args[2]) + " (int, float or text)");
        // Text takes anything, the empty string included; int and float can fail here.
        newValue = ParseValue(*kind, args[3]);
        if (!newValue) {
            // The number of words and the kind were right, so the message names the value and
            // leaves the usage line out.
            err << "prefs set: " << Quoted(args[3]) << " is not a valid "
                << engine::PrefKindName(*kind) << " value for key " << Quoted(args[1]) << "\n";
            return 2;
        }
    } else {
        return Usage(err, "unknown sub-command " + Quoted(sub));
    }
    // `list` has no args[1], so the test on `sub` has to come first.
    if (sub != "list" && args[1].empty())
        return Usage(err, "the key is empty");

    const std::filesystem::path path =
        savePath.empty() ? DefaultSavePath() : std::filesystem::path(savePath);
    // Looking at or editing the store leaves the game's backups as they are.
    engine::PrefStore::OpenOptions options;
    options.backups = false;
    auto opened = engine::PrefStore::Open(path, options);
    if (!opened) {
        err << "prefs: " << opened.error << "\n";
        return 1;
    }
    engine::PrefStore& store = *opened.store;
    // Chosen before the first edit, because the edit's outcome is read from commitError() straight
    // after it and nothing later in this function saves again.
    store.SetDurability(engine::PrefStore::Durability::Immediate);

    if (sub == "list") {
        for (const std::string& key : store.Keys()) {
            // Find() is used without a null check because the key has just come from Keys().
            const engine::PrefValue& value = *store.Find(key);
            // A key holding a tab is printed with \t in its place, so the only real tabs on the
            // line are the two between the columns.
            out << Escaped(key) << '\t' << engine::PrefKindName(engine::KindOf(value)) << '\t'
                << Escaped(ValueText(value)) << '\n';
        }
        return 0;
    }
    const std::string& key = args[1];
    if (sub == "get" || sub == "delete") {
        const engine::PrefValue* value = store.Find(key);
        // Deleting a key that is not stored is a failure, not a silent success, so a script
        // notices a mistyped key.
        if (!value) {
            err << "prefs " << sub << ": no stored key " << Quoted(key) << "\n";
            return 1;
        }
        if (sub == "get") {
            // Written as it is, unlike in `list`: a line break inside a text comes out as a line
            // break.
            out << ValueText(*value) << '\n';
            return 0;
        }
        store.DeleteKey(key);
    } else {
        // Only `set` gets this far, since other words were turned away above, so `newValue` holds
        // a value.
        store.Set(key, std::move(*newValue));
    }
    // Reached after `set` and `delete` only; `list` and `get` have returned.
    if (!store.commitError().empty()) {
        err << "prefs " << sub << ": " << store.commitError() << "\n";
        return 1;
    }
    return 0;
}

} // namespace app
