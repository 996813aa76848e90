#pragma once

#include "support/Process.h"
#include "support/TimeOfDay.h"

#include "engine/prefs/PrefStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// One recorded session under tests/replays/<name>/: case.json says how it is played (seed,
// screen, the store it starts from, and each run's input script and length, run after run on
// the same store), expected.json what the store holds at the end.
struct ReplayCase {
    static constexpr const char* CaseFile = "case.json";
    static constexpr const char* ExpectedFile = "expected.json";
    // The SHA-256 of the whole dump of a case played for it ("goldenDump": true).
    static constexpr const char* GoldenDumpFile = "dump.sha256";

    struct Run {
        std::string input; // a script in the case's folder
        double seconds = 0;
    };

    std::string name;
    std::filesystem::path dir;
    std::string about;
    int64_t seed = 0;
    std::string screen = "540x960";
    nlohmann::json store = nlohmann::json::object(); // key -> int, float or text
    std::vector<Run> runs;
    bool goldenDump = false;
    std::string error; // why case.json can't be played; the case's test reports it
};

// Test names in the listing show the case, not its contents.
inline void PrintTo(const ReplayCase& c, std::ostream* os) {
    *os << c.name;
}

inline ReplayCase ReadReplayCase(const std::filesystem::path& dir) {
    ReplayCase c;
    c.dir = dir;
    c.name = dir.filename().string();
    const auto text = ReadFile(dir / ReplayCase::CaseFile);
    const auto j = nlohmann::json::parse(text, nullptr, false);
    const auto bad = [&](const std::string& why) {
        c.error = (dir / ReplayCase::CaseFile).string() + ": " + why;
        return c;
    };
    if (j.is_discarded() || !j.is_object())
        return bad("not a JSON object");
    try {
        c.about = j.value("about", "");
        c.seed = j.value("seed", int64_t{0});
        c.screen = j.value("screen", c.screen);
        c.goldenDump = j.value("goldenDump", false);
        if (j.contains("store")) {
            c.store = j.at("store");
            if (!c.store.is_object())
                return bad("\"store\" must map keys to values");
        }
        for (const auto& r : j.at("runs")) {
            ReplayCase::Run run{r.at("input").get<std::string>(), r.at("seconds").get<double>()};
            if (!std::filesystem::is_regular_file(dir / run.input))
                return bad("no input script " + run.input);
            c.runs.push_back(run);
        }
    } catch (const nlohmann::json::exception& e) {
        return bad(e.what());
    }
    if (c.runs.empty())
        return bad("\"runs\" lists no run");
    return c;
}

// The cases named in a comma-separated list, each read from its folder under `root`.
inline std::vector<ReplayCase> LoadReplayCases(const std::filesystem::path& root,
                                               const std::string& names) {
    std::vector<ReplayCase> cases;
    std::istringstream list(names);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty())
            cases.push_back(ReadReplayCase(root / name));
    return cases;
}

struct PlayedReplay {
    std::filesystem::path store;
    std::string error; // the step that failed, with the program's output
};

// Writes the case's starting keys into the store, then plays every run of the case on it, each in a
// process of its own, as a player closing the game and coming back would. The last run writes
// its dump to `dump` when one is given.
inline PlayedReplay PlayReplay(const ReplayCase& c, const std::filesystem::path& binary,
                               const std::filesystem::path& store,
                               const std::filesystem::path& dump = {}) {
    PlayedReplay played{store, ""};
    const auto failed = [&](const std::string& step, const ProcessResult& r) {
        played.error = step + " exited " + std::to_string(r.exitCode) + ":\n" + r.err + r.out;
        return played;
    };
    if (!c.store.empty()) {
        auto opened = engine::PrefStore::Open(store);
        if (!opened.store) {
            played.error = "the starting store could not be written: " + opened.error;
            return played;
        }
        for (const auto& [key, value] : c.store.items()) {
            if (value.is_number_integer())
                opened.store->SetInt(key, value.get<std::int32_t>());
            else if (value.is_number())
                opened.store->SetFloat(key, value.get<float>());
            else
                opened.store->SetString(key, value.is_string() ? value.get<std::string>()
                                                               : value.dump());
        }
        if (!opened.store->Commit()) {
            played.error = "the starting store could not be committed";
            return played;
        }
    }
    for (size_t i = 0; i < c.runs.size(); ++i) {
        const ReplayCase::Run& run = c.runs[i];
        std::ostringstream seconds;
        seconds << run.seconds;
        std::vector<std::string> args = {"--headless",
                                         "--screen",
                                         c.screen,
                                         "--seed",
                                         std::to_string(c.seed),
                                         "--seconds",
                                         seconds.str(),
                                         "--save",
                                         store.string(),
                                         "--input",
                                         (c.dir / run.input).string()};
        if (i + 1 == c.runs.size() && !dump.empty())
            args.insert(args.end(), {"--dump", dump.string()});
        const auto r = RunProcess(binary, args);
        if (r.exitCode != 0)
            return failed("run " + std::to_string(i + 1) + " (" + run.input + ")", r);
    }
    return played;
}

// What a case is checked by: every key of the store as the prefs tool lists it once the game
// has exited, the gold ledger's keys gathered apart with their totals and the balance they
// make. Nothing in it depends on the machine, the time of day (the time of the last saved frame
// is kept as being there) or when the writer committed.
inline nlohmann::json ReplayOutcome(const std::filesystem::path& binary,
                                    const std::filesystem::path& store) {
    const auto r = RunProcess(binary, {"prefs", "list", "--save", store.string()});
    nlohmann::json keys = nlohmann::json::object();
    nlohmann::json earned = nlohmann::json::object(), spent = nlohmann::json::object();
    int64_t opening = 0, earnedTotal = 0, spentTotal = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos)
            continue;
        const std::string key = line.substr(0, tab1), kind = line.substr(tab1 + 1, tab2 - tab1 - 1);
        const std::string text = line.substr(tab2 + 1);
        nlohmann::json value = text;
        if (kind == "int")
            value = std::stoll(text);
        else if (kind == "float")
            value = std::stod(text);
        const auto starts = [&](const char* prefix) { return key.rfind(prefix, 0) == 0; };
        if (key == "ledger.opening") {
            opening = value.get<int64_t>();
        } else if (starts("ledger.earned.")) {
            earned[key.substr(14)] = value;
            earnedTotal += value.get<int64_t>();
        } else if (starts("ledger.spent.")) {
            spent[key.substr(13)] = value;
            spentTotal += value.get<int64_t>();
        } else {
            keys[key] = value;
        }
    }
    const int64_t balance = opening + earnedTotal - spentTotal;
    nlohmann::json ledger = {
        {"opening", opening},
        {"earned", earned},
        {"spent", spent},
        {"earnedTotal", earnedTotal},
        {"spentTotal", spentTotal},
        {"balance", balance},
        {"balanceIsTheGold", keys.contains("Gold") && keys["Gold"] == balance}};
    if (r.exitCode != 0)
        ledger["listFailed"] = r.err;
    return WithoutTimeOfDay({{"store", keys}, {"ledger", ledger}});
}

namespace replay_detail {

inline void Flatten(const nlohmann::json& j, const std::string& path,
                    std::map<std::string, std::string>& out) {
    if (j.is_object() && !j.empty()) {
        for (const auto& [key, value] : j.items())
            Flatten(value, path.empty() ? key : path + "." + key, out);
        return;
    }
    out[path] = j.dump();
}

} // namespace replay_detail

// One line for every value that differs between two JSON documents, by its dotted path.
inline std::string JsonDifferences(const nlohmann::json& expected, const nlohmann::json& actual) {
    std::map<std::string, std::string> was, now;
    replay_detail::Flatten(expected, "", was);
    replay_detail::Flatten(actual, "", now);
    std::ostringstream out;
    for (const auto& [path, value] : was) {
        const auto it = now.find(path);
        if (it == now.end())
            out << "  " << path << ": expected " << value << ", now missing\n";
        else if (it->second != value)
            out << "  " << path << ": expected " << value << ", now " << it->second << "\n";
    }
    for (const auto& [path, value] : now)
        if (!was.count(path))
            out << "  " << path << ": not expected, now " << value << "\n";
    return out.str();
}

// The first line where two texts part, with both versions of it.
inline std::string FirstDifferentLine(const std::string& a, const std::string& b) {
    std::istringstream left(a), right(b);
    std::string l, r;
    for (int number = 1;; ++number) {
        const bool moreLeft = static_cast<bool>(std::getline(left, l));
        const bool moreRight = static_cast<bool>(std::getline(right, r));
        if (!moreLeft && !moreRight)
            return "  (no line differs)\n";
        if (!moreLeft || !moreRight || l != r)
            return "  line " + std::to_string(number) + ":\n  < " + (moreLeft ? l : "(end)") +
                   "\n  > " + (moreRight ? r : "(end)") + "\n";
    }
}

// The file's SHA-256 in hex, as sha256sum prints it; empty when it can't be taken.
inline std::string Sha256(const std::filesystem::path& file) {
    const auto r = RunProcess("/usr/bin/sha256sum", {file.string()});
    return r.exitCode == 0 ? r.out.substr(0, r.out.find(' ')) : std::string();
}

} // namespace testing_support
