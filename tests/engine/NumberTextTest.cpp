/*
 * Holds the engine's writing of floats and its reading of floats and doubles to what std::to_chars
 * and std::from_chars do, including the end pointer and the error code. Writing is checked against
 * a fixed table, then over a wide spread of floats, each of which is read back unless it is a NaN.
 * Reading is checked on a list of ordinary, broken and extreme texts, through one template that
 * serves both types.
 */
#include "engine/core/NumberText.h"
#include "engine/core/BitCast.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine::BitCast;

// Checked while compiling, so BitCast must stay usable in constant expressions. The tests below
// find and report floats by their bits and rely on these conversions.
static_assert(BitCast<uint32_t>(1.0f) == 0x3f800000u);
static_assert(BitCast<uint32_t>(-0.0f) == 0x80000000u);
static_assert(BitCast<float>(0x7f800000u) == std::numeric_limits<float>::infinity());
static_assert(BitCast<uint64_t>(-2.0) == 0xc000000000000000u);

std::string Text(float value) {
    char buf[64];
    // No terminator is counted on: the text is the range from buf to end, so the string is built
    // from both pointers.
    const auto [end, ec] = engine::ToChars(buf, buf + sizeof buf, value);
    EXPECT_EQ(ec, std::errc()) << value;
    return std::string(buf, end);
}

std::string DesktopText(float value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, end);
}

// Floats from every part of the range: a stride through all 2^32 bit patterns (zeros,
// subnormals, normals, infinities and NaNs of both signs), the powers of two and their
// neighbours, where the gap to the next float changes, and the whole numbers around 2^24.
std::vector<float> SpreadOfFloats() {
    std::vector<float> out;
    // The counter is 64 bits wide because a 32-bit one could never exceed 0xffffffff and the loop
    // would not end. The stride gives about a hundred thousand values.
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 42953)
        out.push_back(BitCast<float>(static_cast<uint32_t>(bits)));
    // Stops at exponent 254, since 255 is the exponent of infinities and NaNs. A step of +1 from a
    // power of two gives the next larger magnitude, a step of -1 the next smaller.
    for (uint32_t exponent = 0; exponent < 255; ++exponent)
        for (uint32_t sign : {0u, 0x80000000u})
            for (int32_t step : {-1, 0, 1}) {
                const uint32_t bits = sign | (exponent << 23);
                // Zero has no pattern below it: 0 - 1 would wrap round to 0xffffffff, which is a
                // NaN and no neighbour of zero.
                if (bits == 0 && step < 0)
                    continue;
                out.push_back(BitCast<float>(static_cast<uint32_t>(bits + step)));
            }
    // Runs from 16777176 to 16777256 by twos, because above 2^24 neighbouring floats are two apart
    // and odd numbers can't be held.
    for (int i = -20; i <= 20; ++i)
        out.push_back(16777216.0f + static_cast<float>(i * 2));
    return out;
}

TEST(NumberText, WritesTheTextsThePrefsToolPrints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {-2.5f, "-2.5"},
        {0.1f, "0.1"},
        {0.3f, "0.3"},
        {100.0f, "100"},
        {1234567.0f, "1234567"},
        {123456789.0f, "123456792"}, // fixed is shorter, and then exact
        {16777216.0f, "16777216"},
        {1e5f, "1e+05"}, // scientific is shorter
        {1e9f, "1e+09"},
        {1e10f, "1e+10"},
        {0.001f, "0.001"}, // as long as "1e-03": fixed wins the tie
        {1e-4f, "1e-04"},
        {1e-5f, "1e-05"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::min(), "1.1754944e-38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {-nan, "-nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.value), c.text) << "bits " << BitCast<uint32_t>(c.value);
}

TEST(NumberText, WritesEveryFloatAsTheDesktopLibraryDoesAndReadsItBack) {
    for (const float value : SpreadOfFloats()) {
        const uint32_t bits = BitCast<uint32_t>(value);
        const std::string text = Text(value);
        ASSERT_EQ(text, DesktopText(value)) << "bits " << bits;
        // A NaN's text doesn't carry its payload bits, so reading it back could not be held to the
        // same pattern.
        if (value != value)
            continue;
        float back = 0.0f;
        const auto [end, ec] = engine::FromChars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(ec, std::errc()) << text;
        ASSERT_EQ(end, text.data() + text.size()) << text;
        // Compares bits, not values, because -0 == 0 would hide a lost sign.
        ASSERT_EQ(BitCast<uint32_t>(back), bits) << text;
    }
}

// 0.125 needs five characters and the buffer has four, so the call must fail with end at the
// buffer's end. 0.25 fills the four exactly, which shows that no room is asked for a terminator.
TEST(NumberText, RefusesABufferTooShortForTheText) {
    char buf[4];
    const auto [end, ec] = engine::ToChars(buf, buf + sizeof buf, 0.125f);
    EXPECT_EQ(ec, std::errc::value_too_large);
    EXPECT_EQ(end, buf + sizeof buf);
    const auto [fits, ok] = engine::ToChars(buf, buf + sizeof buf, 0.25f);
    EXPECT_EQ(ok, std::errc());
    EXPECT_EQ(std::string(buf, fits), "0.25");
}

// Texts that tables, the prefs tool and the command line may be handed, each read as the
// desktop's std::from_chars reads it: the same error, the same length read, the same bits.
const char* const kTexts[] = {
    "0",
    "-0",
    "1",
    "1.5",
    "-2.25",
    "0.1",
    ".5",
    "-.5",
    "1.",
    "1.e5",
    "00012",
    "1E+2",
    "1e-3",
    "1e",
    "1e+",
    "1e5.",
    "1.5e3x",
    "1_000",
    "1,5",
    "12abc",
    // not numbers at all
    "",
    "-",
    "--1",
    "+1",
    " 1",
    ".",
    "e5",
    "x",
    "\xd9\xa1",
    // hexadecimal is not read
    "0x1p3",
    "-0x",
    "0X1",
    // infinities and NaNs
    "inf",
    "-inf",
    "INF",
    "infinity",
    "infin",
    "nan",
    "-nan",
    "NaN",
    "nan(123)",
    "nan(",
    "nanx",
    // the edges of float and double
    "3.4028235e38",
    "3.40282356e38",
    "3.402823567e38",
    "3.4028236e38",
    "1e38",
    "1e39",
    "1e50",
    "-1e50",
    "1e308",
    "1.7976931348623157e308",
    "1.8e308",
    "1e400",
    "1e-39",
    "1e-40",
    "1.4e-45",
    "1e-45",
    "8e-46",
    "7e-46",
    "0.7006e-45",
    "1e-50",
    "4.9e-324",
    "2e-324",
    "1e-400",
    "0e999999999",
    "0.0e-5000",
    "1e999999999999",
    "12e-999999999999",
    "0.000000000000000000000000000000000000000000001",
    // longer than any number needs
    "3."
    "1415926535897932384626433832795028841971693993751058209749445923078164062862089986280348253421"
    "1706798214808651328230664709384460955058223172535940812848111745028410270193852110555964462294"
    "895493038196",
};

template <class T> void ExpectReadAsTheDesktopDoes() {
    for (const char* text : kTexts) {
        const char* last = text + std::strlen(text);
        // Both start at the same 42, so on a text that is refused the comparison below also shows
        // whether one reader wrote to its output and the other left it alone.
        T ours = T(42), theirs = T(42);
        const auto [oursEnd, oursEc] = engine::FromChars(text, last, ours);
        const auto [theirsEnd, theirsEc] = std::from_chars(text, last, theirs);
        EXPECT_EQ(oursEc, theirsEc) << '"' << text << '"';
        EXPECT_EQ(oursEnd - text, theirsEnd - text) << '"' << text << '"';
        // A byte comparison tells -0 from 0 and lets two equal NaNs match, which == would not do.
        EXPECT_EQ(std::memcmp(&ours, &theirs, sizeof(T)), 0)
            << '"' << text << "\": " << ours << " instead of " << theirs;
    }
}

TEST(NumberText, ReadsFloatsAsTheDesktopLibraryDoes) {
    ExpectReadAsTheDesktopDoes<float>();
}

TEST(NumberText, ReadsDoublesAsTheDesktopLibraryDoes) {
    ExpectReadAsTheDesktopDoes<double>();
}

} // namespace
