/*
 * Writes small JSON files to a temporary directory, reads them back as sound effects or music
 * patterns, and checks either the parsed values or the reported mistake. A failed read shows in
 * two places: the returned optional is empty, and engine::AssetErrors holds the details. That
 * error list outlives a single read, so the loops over broken input clear it before each case.
 * Note names are also tested directly through NoteFrequency, without a file.
 */
#include "support/TempDir.h"

#include "engine/assets/AssetError.h"
#include "engine/audio/SoundAsset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

// Sound effects and the music pattern are assets like any other: read strictly, with every
// mistake one error naming the file, the line and the column.

using namespace engine::audio;
using testing_support::TempDir;

namespace {

// The stream is a temporary that is destroyed at the end of its statement, so the text is flushed
// and the file closed before the caller reads it.
std::string Write(const TempDir& dir, const std::string& name, const std::string& text) {
    const std::string file = (dir / name).string();
    std::ofstream(file) << text;
    return file;
}

// Lines and columns count from 1. A bad key is placed at its opening quote, a bad value at its
// first character, and a fault of the whole object at its brace.
struct Broken {
    const char* what;
    const char* text;
    int line, column;
    const char* says;
};

// The caller's read runs while the arguments are evaluated, so its error is already listed here. A
// missing error ends only this helper, before the pointer is used, and the caller's loop goes on.
void ExpectRefused(bool read, const std::string& file, const Broken& c) {
    EXPECT_FALSE(read) << c.what;
    const engine::AssetError* e = engine::AssetErrors::First();
    ASSERT_NE(e, nullptr) << c.what;
    EXPECT_EQ(e->file, file) << c.what;
    EXPECT_EQ(e->line, c.line) << c.what << ": " << e->Text();
    EXPECT_EQ(e->column, c.column) << c.what << ": " << e->Text();
    EXPECT_NE(e->message.find(c.says), std::string::npos) << c.what << ": " << e->Text();
}

const char* const kPattern = R"({
  "tempo": 90, "stepsPerBeat": 2, "steps": 4,
  "instruments": {"keys": {"wave": "sine", "decay": 0.2}},
  "tracks": [{"instrument": "keys", "gain": 0.5, "notes": "C4 - E4 ."}]
})";

} // namespace

// Only sustain and decay are given, so the length is 0.05 + 0.1 = 0.15 s. The duty is left out of
// the JSON and must equal that of a fresh SoundParams.
TEST(SoundAsset, AnEffectReadsItsNumbersAndLeavesTheRestAtTheirDefaults) {
    TempDir dir;
    const auto effect = ReadSoundEffectFile(
        Write(dir, "coin.json",
              R"({"wave": "triangle", "frequency": 1200, "slide": -0.5, "sustain": 0.05,
                  "decay": 0.1, "volume": 0.3, "minGap": 0.12})"));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->params.wave, Waveform::Triangle);
    EXPECT_FLOAT_EQ(effect->params.frequency, 1200.0f);
    EXPECT_FLOAT_EQ(effect->params.slide, -0.5f);
    EXPECT_FLOAT_EQ(effect->params.Seconds(), 0.15f);
    EXPECT_FLOAT_EQ(effect->params.volume, 0.3f);
    EXPECT_FLOAT_EQ(effect->minGap, 0.12f);
    EXPECT_FLOAT_EQ(effect->params.duty, SoundParams{}.duty);
}

TEST(SoundAsset, ABrokenEffectNamesItsFileLineAndColumn) {
    const Broken cases[] = {
        {"misspelt key", "{\"wave\": \"sine\",\n \"sustian\": 0.1}", 2, 2, "sustian"},
        {"out of range", "{\"volume\": 0.5,\n  \"frequency\": 5}", 2, 16, "from 20 to 20000"},
        {"no such wave", "{\n\"wave\": \"sawtooth\"}", 2, 9, "\"saw\""},
        {"a number as text", "{\"decay\": \"long\"}", 1, 11, "expected a number"},
        {"no length at all", "{\"sustain\": 0, \"decay\": 0}", 1, 1, "needs some length"},
        {"not JSON", "{\"decay\": 0.1,,}", 1, 15, ""},
    };
    for (const Broken& c : cases) {
        TempDir dir;
        // First() returns the oldest entry, so an error left by the previous case would be
        // compared instead of this one.
        engine::AssetErrors::Clear();
        const std::string file = Write(dir, "effect.json", c.text);
        ExpectRefused(ReadSoundEffectFile(file).has_value(), file, c);
    }
}

// The four words give two notes: "-" lengthens C4 to steps 0 and 1, and "." gives no note of its
// own. The silent last step still counts towards the loop: a step is 60 / 90 / 2 = 1/3 s, and
// 64000 values over 4/3 s is 48000 a second.
TEST(SoundAsset, APatternBecomesNotesOfItsStepsAndAWholeLoop) {
    TempDir dir;
    const auto m = ReadMusicPatternFile(Write(dir, "music.json", kPattern));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->tracks.size(), 1u);
    const auto& notes = m->tracks[0].notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].step, 0);
    EXPECT_EQ(notes[0].steps, 2) << "C4 held over the next step";
    EXPECT_NEAR(notes[0].frequency, 261.63f, 0.01f);
    EXPECT_EQ(notes[1].step, 2);
    EXPECT_EQ(notes[1].steps, 1) << "a rest ends E4";
    EXPECT_NEAR(notes[1].frequency, 329.63f, 0.01f);
    // Four eighths at 90 beats a minute: 1 1/3 s.
    EXPECT_EQ(RenderMusic(*m).size(), 64000u);
}

// Semitones are counted from A4: C4 lies nine below, 440 x 2^(-9/12) = 261.626 Hz. The octave
// belongs to the letter before the flat is applied, so Cb4 is the B just under C4.
TEST(SoundAsset, NotesAreNamedLetterSharpOrFlatAndOctave) {
    const std::pair<const char*, float> named[] = {
        {"A4", 440.0f},    {"A3", 220.0f},  {"C4", 261.626f},  {"C#4", 277.183f},
        {"Db4", 277.183f}, {"B0", 30.868f}, {"Cb4", 246.942f},
    };
    for (const auto& [name, hz] : named)
        EXPECT_NEAR(NoteFrequency(name).value_or(0.0f), hz, 0.01f) << name;
    for (const char* bad : {"H4", "A", "A9", "a4", "A#b4", "C-1", "A44"})
        EXPECT_FALSE(NoteFrequency(bad)) << bad;
}

TEST(SoundAsset, ABrokenPatternNamesItsFileLineAndColumn) {
    auto pattern = [](const std::string& notes,
                      const std::string& instrument = R"({"wave": "sine", "decay": 0.2})") {
        return std::string("{\"steps\": 4,\n\"instruments\": {\"keys\": ") + instrument +
               "},\n\"tracks\": [{\"instrument\": \"keys\",\n\"notes\": \"" + notes + "\"}]}";
    };
    // These strings need names because the cases keep only their c_str() pointers.
    const std::string notNote = pattern("C4 - H3 ."), tooFew = pattern("C4 - E4"),
                      holdFirst = pattern("- C4 . ."),
                      pitched = pattern("C4 . . .", R"({"frequency": 440})");
    // A mistake within the notes is placed at the start of the whole string, and the message gives
    // the step, counted from 1 here although a parsed note's step counts from 0.
    const Broken cases[] = {
        {"a word that is no note", notNote.c_str(), 4, 10, "step 3: \"H3\" is not a note"},
        {"too few steps", tooFew.c_str(), 4, 10, "expected 4 steps"},
        {"a hold with nothing to hold", holdFirst.c_str(), 4, 10, "step 1"},
        {"an instrument with a pitch of its own", pitched.c_str(), 2, 26, "from the notes"},
        {"an instrument not in the list",
         "{\"steps\": 1, \"instruments\": {},\n\"tracks\": [{\"instrument\": \"harp\", "
         "\"notes\": \"C4\"}]}",
         2, 27, "\"harp\""},
    };
    for (const Broken& c : cases) {
        TempDir dir;
        engine::AssetErrors::Clear();
        const std::string file = Write(dir, "music.json", c.text);
        ExpectRefused(ReadMusicPatternFile(file).has_value(), file, c);
    }
}
