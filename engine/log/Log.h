#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace spdlog {
class logger;
}

namespace engine {

// The game's log: info, warning and error lines through one spdlog logger.
class Log {
public:
    enum class Level { Info, Warning, Error };

    struct Line {
        Level level;
        std::string text;
    };

    static void Info(const std::string& text);
    static void Warning(const std::string& text);
    static void Error(const std::string& text);

    // The shared logger; created on first use with a console sink. (Its header is for the few
    // files that use it: the logging library is built into every file that includes it.)
    static spdlog::logger& Logger();

    // Also writes every line to the file (appending). Returns false when the file can't be opened.
    static bool AddFile(const std::string& path, std::string* error = nullptr);
    // Console output on or off (the headless runner and tests keep it quiet).
    static void SetConsole(bool on);
    // Console shows warnings and errors only (the file still gets everything).
    static void SetConsoleLevelWarnings();
    // Console lines are kept back from now on (a file and captures still get them as they come)
    // until ReleaseConsole, which shows them (true) or drops them (false): a start-up that fails
    // ends with one line that says why, not the lines that led up to it as well.
    static void HoldConsole();
    static void ReleaseConsole(bool show);
    static void Flush();
};

// Collects the lines written while it lives, for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Log::Line> Lines() const;
    std::vector<std::string> Texts() const;
    bool Contains(const std::string& text) const;
    int Count(const std::string& text) const;
    void Clear();

private:
    struct Sink;
    std::shared_ptr<Sink> sink_;
};

} // namespace engine
