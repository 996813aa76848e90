#include "engine/platform/Platform.h"

#include <clocale>
#include <locale>

namespace engine {

namespace {
struct State {
    std::string culture;
    int sleepTimeout = 0;
    int vSyncCount = 1;
};
State& S() {
    static State s;
    return s;
}
} // namespace

void Platform::SetCulture(const std::string& name) {
    // Only the neutral numeric rules are installed: the classic locale prints "1.5" everywhere,
    // and an "en-US" locale may not even be installed on the machine.
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(std::locale::classic());
    S().culture = name;
}

const std::string& Platform::Culture() {
    return S().culture;
}

void Platform::SetSleepTimeout(int seconds) {
    S().sleepTimeout = seconds;
}
int Platform::SleepTimeout() {
    return S().sleepTimeout;
}

void Platform::SetVSyncCount(int count) {
    S().vSyncCount = count;
}
int Platform::VSyncCount() {
    return S().vSyncCount;
}

std::string Platform::LocalTimeText(std::time_t t, const char* format) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

} // namespace engine
