#include "engine/platform/Platform.h"

#include "engine/log/Log.h"

#include <spdlog/spdlog.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

using engine::Platform;

namespace {

// A language that writes one and a half as "1,5".
// Built with one reference held, so the locales that share it never delete it.
struct CommaDecimal : std::numpunct<char> {
    CommaDecimal() : std::numpunct<char>(1) {}
    char do_decimal_point() const override { return ','; }
};

std::locale CommaLanguage() {
    static CommaDecimal facet;
    return std::locale(std::locale::classic(), &facet);
}

// Everything a number can be printed or read through, as the game and its log use them.
struct Printed {
    std::string stream;
    std::string fmtLocale;
    std::string logLine;
    double parsed = 0.0;
};

Printed PrintOneAndAHalf() {
    Printed out;
    std::ostringstream os;
    os << 1.5;
    out.stream = os.str();
    out.fmtLocale = fmt::format("{:L}", 1.5);
    {
        engine::LogCapture log;
        engine::Log::Logger().info("{:L}", 1.5);
        const auto texts = log.Texts();
        out.logLine = texts.empty() ? "" : texts.back();
    }
    std::istringstream in("2.25");
    in >> out.parsed;
    return out;
}

std::string CPrintf(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Each test changes the process locale; it is put back however the test ends.
struct PlatformTest : ::testing::Test {
    std::locale savedGlobal = std::locale();
    std::string savedC = std::setlocale(LC_ALL, nullptr);
    std::string savedCulture = Platform::Culture();

    ~PlatformTest() override {
        Platform::SetCulture(savedCulture); // the name, as other tests may read it
        std::locale::global(savedGlobal);
        std::setlocale(LC_ALL, savedC.c_str());
    }
};

} // namespace

TEST_F(PlatformTest, CultureMakesStreamsAndFormattingPrintAPointUnderACommaLanguage) {
    std::locale::global(CommaLanguage());
    const Printed before = PrintOneAndAHalf();
    ASSERT_EQ(before.stream, "1,5") << "the comma language is in force";
    ASSERT_EQ(before.fmtLocale, "1,5");

    Platform::SetCulture("en-US");

    const Printed after = PrintOneAndAHalf();
    EXPECT_EQ(after.stream, "1.5");
    EXPECT_EQ(after.fmtLocale, "1.5");
    EXPECT_EQ(after.logLine, "1.5");
    EXPECT_EQ(after.parsed, 2.25);
    EXPECT_EQ(Platform::Culture(), "en-US");
}

TEST_F(PlatformTest, CultureMakesTheCLibraryPrintAPointUnderAnInstalledCommaLanguage) {
    const char* installed = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name)) {
            installed = name;
            break;
        }
    if (!installed)
        GTEST_SKIP() << "no German locale is installed on this machine";
    ASSERT_EQ(CPrintf(1.5), "1,5") << "the comma language is in force";

    Platform::SetCulture("en-US");

    EXPECT_EQ(CPrintf(1.5), "1.5");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
}
