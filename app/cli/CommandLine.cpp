/*
 * Turns the words of the command line into a prefs command, a windowed run or a headless run. Help
 * is looked for first, then a leading "prefs", which takes its own path and does not reach the
 * option loop. For a run, the loop fills a RunOptions word by word and checks each value by
 * itself; clashes between options are checked after it, since options may come in any order. Only
 * then is a runner called, and what it returns becomes the exit code. Bad usage found here ends in
 * 2 before a runner starts.
 */
#include "app/cli/CommandLine.h"

#include "app/cli/NumberParse.h"
#include "app/cli/PrefsCommand.h"
#include "app/cli/QuoteText.h"
#include "app/cli/SavePath.h"
#include "app/headless/HeadlessRunner.h"

#include "engine/log/Log.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace app {

namespace {

// How long a run may last: a day of play, at frames no shorter than a millisecond, so the frame
// count always fits and a run always ends.
constexpr double kMaxSeconds = 86400;
constexpr double kMinDt = 0.001;
constexpr double kMaxDt = 1;
constexpr int64_t kMaxFrames = 86'400'000; // kMaxSeconds / kMinDt
// --away: up to a year; what is paid for is capped by the game's own settings.
constexpr int64_t kMaxAway = 365LL * 24 * 3600;

// The limits for --frames, --seconds and --dt are typed out in this text, so a change to the
// constants above has to be made here too, and in the --seconds and --dt messages further down.
const char* kUsage =
    "usage: beantobar [--save PATH] [--seed N] [--screen WxH] [--ads-demo]    play in a window\n"
    "       beantobar --screenshot FILE.png [--frames N] [--dt SECONDS] [--screen WxH]\n"
    "                 [--ads-demo]                  draw N frames, save the last as a PNG\n"
    "                 (the window takes --log, --input, --dump, --frames, --dt and\n"
    "                 --audio-out too)\n"
    "       beantobar --autopilot [...]             the built-in player plays in the window\n"
    "       beantobar --headless [--frames N | --seconds S] [--dt SECONDS] [--seed N] [--save "
    "PATH]\n"
    "                 [--log FILE] [--dump FILE|-] [--screen WxH] [--input FILE | --autopilot]\n"
    "                 [--timeline FILE.csv]         the economy a second at a time, as CSV\n"
    "                 [--audio-out FILE.wav]        the run's sound, 16-bit stereo at 48 kHz\n"
    "                 [--away SECONDS]              start as if away that long (window too)\n"
    "       beantobar --record FILE [...]           play in a window and write the input as a\n"
    "                                               script --input replays\n"
    "       beantobar prefs list|get KEY|set KEY int|float|text VALUE|delete KEY [--save PATH]\n"
    "       beantobar --help | -h                 print this usage\n"
    "The window opens at 540x960 and a headless run plays at 1080x1920 unless --screen says\n"
    "otherwise. --frames takes 0 to 86400000, --seconds 0 to 86400 (a day of play), --dt 0.001\n"
    "to 1 (default 1/60); a headless run lasts 60 frames unless told. The first frame is\n"
    "start-up, so --frames 0 or 1, or --seconds shorter than a frame, starts the game and ends\n"
    "where play begins. Each option is given at most once. Exit codes: 0 done, 1 failed,\n"
    "2 bad usage.\n";

// Returns the exit code for bad usage, so a caller can print the problem and leave in one return
// statement.
int Usage(const std::string& problem) {
    std::cerr << "beantobar: " << problem << "\n" << kUsage;
    return 2;
}

// A flag given twice is a mistake, not a change of mind: which of the two was meant is a guess.
int GivenTwice(const std::string& flag) {
    return Usage(flag + " was given twice; give it once");
}

// `prefs list` and `prefs get` only look: on a store that is not there they say so rather than
// create an empty one.
bool LooksAtMissingStore(const std::vector<std::string>& words, const std::string& save,
                         std::string& path) {
    // Only well-formed `list` and `get` count as looking. A `get` with no key or with too many
    // words gives false here and goes on to RunPrefsCommand, which reports the bad usage.
    const bool looks =
        (words.size() == 1 && words[0] == "list") || (words.size() == 2 && words[0] == "get");
    // Filled in whatever the answer, because the caller's message names the path. The default has
    // to be the one RunPrefsCommand falls back to, or the check would be about another file.
    path = save.empty() ? DefaultSavePath().string() : save;
    std::error_code ec;
    // With an error code, exists() gives false instead of throwing, so a path that can't be
    // examined is reported as missing too.
    return looks && !std::filesystem::exists(path, ec);
}

// Opening alone is not enough of a test: on Linux a folder can be opened for reading as well. The
// type check also turns away pipes and devices.
bool ReadableFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && std::ifstream(path).good();
}

// Splits at the first 'x', so "1080x1920" gives 1080 and 1920, while "10x20x30" leaves "20x30" for
// the height, which is no number and fails. `w` and `h` are written only on success.
bool ParseScreen(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    int64_t a = 0, b = 0;
    if (!ParseInt64(std::string_view(text).substr(0, x), a) ||
        !ParseInt64(std::string_view(text).substr(x + 1), b))
        return false;
    // Checked while still 64 bits wide, so the casts to int below can't cut a large number down to
    // one that looks valid.
    if (a < 1 || b < 1 || a > 16384 || b > 16384)
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

} // namespace

int RunCommandLine(int argc, char** argv, WindowedRunner windowed) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string program = argc > 0 ? argv[0] : "beantobar";
    // Help wins wherever it stands, even where it would be another option's value, as in `--save
    // -h`, and whatever else is wrong with the line.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }

    // Only the first word can choose the prefs tool; after an option, "prefs" is an unknown
    // option.
    if (!args.empty() && args[0] == "prefs") {
        std::vector<std::string> rest;
        std::string save;
        bool saveGiven = false;
        // Takes --save out wherever it stands, so `get KEY --save P` and `--save P get KEY` leave
        // the same words in `rest`.
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--save") {
                if (saveGiven)
                    return GivenTwice(args[i]);
                if (i + 1 >= args.size())
                    return Usage("--save needs a path");
                save = args[++i];
                saveGiven = true;
            } else {
                rest.push_back(args[i]);
            }
        }
        if (std::string path; LooksAtMissingStore(rest, save, path)) {
            std::cerr << "prefs: there is no store at " << path << " (nothing has been saved "
                      << "there yet)\n";
            return 1;
        }
        return RunPrefsCommand(rest, save, std::cout, std::cerr);
    }

    RunOptions o;
    std::set<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Values don't come through this test, because value() moves `i` past them. That is why
        // `--save --log` takes "--log" as the path and doesn't count it as an option given.
        if (a.rfind("--", 0) == 0 && !given.insert(a).second)
            return GivenTwice(a);
        // Takes the next word and advances the loop's own `i`; `a` still refers to the option
        // itself. At the end of the line it leaves `out` alone, so a message then quotes an empty
        // text.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            int64_t n = 0;
            if (!value(v) || !ParseInt64(v, n) || n < 0 || n > kMaxFrames)
                return Usage("--frames needs a whole number of frames from 0 to " +
                             std::to_string(kMaxFrames) + ", got " + QuoteText(v));
            o.frames = n;
        } else if (a == "--seconds") {
            double s = 0;
            // ParseDouble refuses NaN, which matters here: NaN is neither below 0 nor above the
            // limit and would pass both comparisons.
            if (!value(v) || !ParseDouble(v, s) || s < 0 || s > kMaxSeconds)
                return Usage("--seconds needs a number of seconds from 0 to 86400 (a day of "
                             "play), got " +
                             QuoteText(v));
            o.seconds = s;
        } else if (a == "--dt") {
            double d = 0;
            if (!value(v) || !ParseDouble(v, d) || d < kMinDt || d > kMaxDt)
                return Usage("--dt needs a frame time from 0.001 to 1 second, got " + QuoteText(v));
            o.dt = d;
            o.dtGiven = true;
        } else if (a == "--seed") {
            uint64_t s = 0;
            // The unsigned parser knows no minus sign, so -1 is refused rather than wrapped to a
            // huge seed.
            if (!value(v) || !ParseUint64(v, s))
                return Usage("--seed needs a whole number, got " + QuoteText(v));
            o.seed = s;
        } else if (a == "--screen") {
            if (!value(v) || !ParseScreen(v, o.screenWidth, o.screenHeight))
                return Usage("--screen needs WIDTHxHEIGHT in pixels, got " + QuoteText(v));
            o.screenGiven = true;
        } else if (a == "--away") {
            int64_t n = 0;
            if (!value(v) || !ParseInt64(v, n) || n < 0 || n > kMaxAway)
                return Usage("--away needs a whole number of seconds from 0 to " +
                             std::to_string(kMaxAway) + " (a year), got \"" + v + "\"");
            o.away = n;
        } else if (a == "--ads-demo") {
            o.adsDemo = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--save" || a == "--log" || a == "--dump" || a == "--input" ||
                   a == "--screenshot" || a == "--timeline" || a == "--record" ||
                   a == "--audio-out") {
            // An empty path is refused because the checks after the loop read an empty string as
            // "not given". The last arm of the chain below is --input, so a path option added to
            // this test needs an arm of its own or its value would land there.
            if (!value(v) || v.empty())
                return Usage(a + " needs a path");
            (a == "--save"         ? o.save
             : a == "--log"        ? o.log
             : a == "--dump"       ? o.dump
             : a == "--screenshot" ? o.screenshot
             : a == "--timeline"   ? o.timeline
             : a == "--record"     ? o.record
             : a == "--audio-out"  ? o.audioOut
                                   : o.input) = v;
        } else {
            // Words without dashes end up here as well, as a run takes no bare arguments.
            return Usage("unknown option " + QuoteText(a));
        }
    }
    if (o.frames && o.seconds)
        return Usage("--frames and --seconds can't both be given");
    // The autopilot plays through the same joystick a script drives: one player at a time.
    if (o.autopilot && !o.input.empty())
        return Usage("--autopilot plays by itself and takes no --input script; give one or the "
                     "other");
    // Tested before anything starts, so a mistyped script name is bad usage (2) and not a run that
    // fails later.
    if (!o.input.empty() && !ReadableFile(o.input))
        return Usage("--input needs a readable file, and " + QuoteText(o.input) + " is not one");

    if (o.headless && !o.screenshot.empty())
        return Usage("--screenshot draws in a window; leave out --headless");
    if (o.headless && o.adsDemo)
        return Usage("--ads-demo shows adverts in a window; leave out --headless");
    if (!o.headless && !o.timeline.empty())
        return Usage("--timeline records a headless run; add --headless");
    if (o.headless && !o.record.empty())
        return Usage("--record takes down a person's play in a window; leave out --headless");

    engine::Log::SetConsoleLevelWarnings();
    if (!o.headless) {
        // The command line was well formed, so this is a failure (1) and not bad usage (2).
        if (!windowed) {
            std::cerr << "beantobar: this build has no window; run it with --headless\n";
            return 1;
        }
        return windowed(o, program, std::cout, std::cerr);
    }
    return RunHeadless(o, program, std::cout, std::cerr);
}

} // namespace app
