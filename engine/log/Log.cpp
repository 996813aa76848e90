/*
 * Sends the program's messages through one shared spdlog logger to a set of sinks. The console
 * sink is there from the start, AddFile adds files, and a LogCapture adds a sink in memory for as
 * long as it lives. The logger drops what is below info, then each sink applies its own level, so
 * quietening the console leaves files and captures unaffected.
 */
#include "engine/log/Log.h"

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace engine {

namespace {

// Standard error, in colour where it is a terminal, with the lines it is told to hold kept back.
class ConsoleSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    ConsoleSink() { out_.set_pattern("[%l] %v"); }
    void Hold() {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = true;
    }
    // Held lines come out in the order they arrived, or are dropped when `show` is false. Their
    // level was checked on arrival, so a console level set since then does not filter them.
    void Release(bool show) {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
        if (show)
            for (const auto& m : held_)
                out_.log(m);
        held_.clear();
        out_.flush();
    }

protected:
    // The base class calls this with mutex_ locked, which is why Hold and Release take the same
    // mutex and out_ can be the kind without a lock. A held message is copied into a buffer
    // because log_msg only refers to the caller's text.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (holding_)
            held_.emplace_back(msg);
        else
            out_.log(msg);
    }
    void flush_() override { out_.flush(); }

private:
    spdlog::sinks::stderr_color_sink_st out_;
    bool holding_ = false;
    std::vector<spdlog::details::log_msg_buffer> held_;
};

// Built on first use. Warnings and errors are flushed at once, while info lines may sit in a
// file's buffer until Flush.
std::shared_ptr<spdlog::logger>& SharedLogger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto console = std::make_shared<ConsoleSink>();
        auto l = std::make_shared<spdlog::logger>("beantobar", console);
        l->set_level(spdlog::level::info);
        l->flush_on(spdlog::level::warn);
        return l;
    }();
    return logger;
}

Log::Level FromSpd(spdlog::level::level_enum l) {
    if (l >= spdlog::level::err)
        return Log::Level::Error;
    if (l == spdlog::level::warn)
        return Log::Level::Warning;
    return Log::Level::Info;
}

} // namespace

spdlog::logger& Log::Logger() {
    return *SharedLogger();
}

void Log::Info(const std::string& text) {
    Logger().info(text);
}
void Log::Warning(const std::string& text) {
    Logger().warn(text);
}
void Log::Error(const std::string& text) {
    Logger().error(text);
}

// Appends to an existing file. The sink's constructor throws when the file cannot be opened, so a
// failed call adds no sink; `error` may be null.
bool Log::AddFile(const std::string& path, std::string* error) {
    try {
        auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
        file->set_pattern("[%l] %v");
        Logger().sinks().push_back(file);
        return true;
    } catch (const spdlog::spdlog_ex& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

// Shares one level with SetConsoleLevelWarnings, so turning the console on also ends a limit to
// warnings.
void Log::SetConsole(bool on) {
    auto& sinks = Logger().sinks();
    for (auto& s : sinks) {
        if (std::dynamic_pointer_cast<ConsoleSink>(s))
            s->set_level(on ? spdlog::level::trace : spdlog::level::off);
    }
}

void Log::SetConsoleLevelWarnings() {
    for (auto& s : Logger().sinks())
        if (std::dynamic_pointer_cast<ConsoleSink>(s))
            s->set_level(spdlog::level::warn);
}

void Log::HoldConsole() {
    for (auto& s : Logger().sinks())
        if (auto console = std::dynamic_pointer_cast<ConsoleSink>(s))
            console->Hold();
}

void Log::ReleaseConsole(bool show) {
    for (auto& s : Logger().sinks())
        if (auto console = std::dynamic_pointer_cast<ConsoleSink>(s))
            console->Release(show);
}

void Log::Flush() {
    Logger().flush();
}

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<Log::Line> lines;
    // Lets the capture's readers lock the same mutex that the base class holds while a line is
    // added.
    std::mutex& guard() { return mutex_; }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines.push_back({FromSpd(msg.level), std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    Log::Logger().sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
    auto& sinks = Log::Logger().sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

std::vector<Log::Line> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(sink_->guard());
    return sink_->lines;
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> out;
    for (auto& l : Lines())
        out.push_back(l.text);
    return out;
}

bool LogCapture::Contains(const std::string& text) const {
    return Count(text) > 0;
}

// Counts lines equal to the whole of `text`, not those containing it. The sink keeps the bare
// message, so `text` takes no level prefix.
int LogCapture::Count(const std::string& text) const {
    int n = 0;
    for (auto& l : Lines())
        if (l.text == text)
            ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(sink_->guard());
    sink_->lines.clear();
}

} // namespace engine
