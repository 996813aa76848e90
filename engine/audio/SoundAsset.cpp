/*
 * Reads sound effects and music patterns from JSON and renders a pattern into one loop of samples.
 * The Load functions turn an asset path into a file for the Read functions, which pass their
 * parsing to ReadAsset as a lambda. The parsing helpers refuse a bad value by throwing
 * JsonValueError; ReadAsset reports it, and the caller gets an empty optional. RenderMusic then
 * takes the parsed pattern and adds its notes one by one into a shared buffer.
 */
#include "engine/audio/SoundAsset.h"

#include "engine/assets/AssetError.h"
#include "engine/assets/JsonReader.h"
#include "engine/assets/Resources.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace engine::audio {

namespace {

using nlohmann::json;

// Effects and instruments share this list, so a key newly read by ReadSynth must be added here as
// well. "frequency" stays in it although instruments may not set it: the pattern reader refuses it
// separately, with a message that says why.
const std::vector<std::string> kSynthKeys = {
    "wave",       "attack",       "sustain",     "decay",    "punch",  "frequency", "slide",
    "slideAccel", "vibratoDepth", "vibratoRate", "jump",     "jumpAt", "duty",      "dutySweep",
    "lowPass",    "lowPassSweep", "resonance",   "highPass", "volume",
};

// Takes the keys by value, so the shared list itself is never extended.
std::vector<std::string> With(std::vector<std::string> keys,
                              std::initializer_list<const char*> more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

Waveform ReadWave(JsonObjectReader& r, Waveform fallback) {
    const json* v = r.Find("wave");
    if (!v)
        return fallback;
    static const std::pair<const char*, Waveform> kNames[] = {
        {"square", Waveform::Square},     {"saw", Waveform::Saw},     {"sine", Waveform::Sine},
        {"triangle", Waveform::Triangle}, {"noise", Waveform::Noise},
    };
    // The type is tested first because get<std::string>() on another type throws the JSON
    // library's own exception, which ReadAsset does not catch. A value that is no string falls
    // through to the same error as an unknown name.
    if (v->is_string())
        for (const auto& [name, wave] : kNames)
            if (v->get<std::string>() == name)
                return wave;
    throw JsonValueError(r.PointerOf("wave"),
                         "expected one of \"square\", \"saw\", \"sine\", \"triangle\", "
                         "\"noise\", found " +
                             DescribeJsonValue(*v));
}

// The synth's numbers of one object; `pitched` says whether it may name its own frequency (an
// instrument takes it from the note).
SoundParams ReadSynth(JsonObjectReader& r, bool pitched) {
    // The defaults of SoundParams serve as the fallbacks below, so they are also the defaults of
    // the asset format.
    SoundParams p;
    p.wave = ReadWave(r, p.wave);
    p.attack = r.Float("attack", p.attack, 0.0f, 5.0f);
    p.sustain = r.Float("sustain", p.sustain, 0.0f, 10.0f);
    p.decay = r.Float("decay", p.decay, 0.0f, 10.0f);
    p.punch = r.Float("punch", p.punch, 0.0f, 4.0f);
    // For an instrument the field keeps its default here; RenderMusic overwrites it for each note.
    if (pitched)
        p.frequency = r.Float("frequency", p.frequency, 20.0f, 20000.0f);
    p.slide = r.Float("slide", p.slide, -32.0f, 32.0f);
    p.slideAccel = r.Float("slideAccel", p.slideAccel, -256.0f, 256.0f);
    p.vibratoDepth = r.Float("vibratoDepth", p.vibratoDepth, 0.0f, 24.0f);
    p.vibratoRate = r.Float("vibratoRate", p.vibratoRate, 0.0f, 100.0f);
    p.jump = r.Float("jump", p.jump, -48.0f, 48.0f);
    p.jumpAt = r.Float("jumpAt", p.jumpAt, 0.0f, 10.0f);
    p.duty = r.Float("duty", p.duty, 0.05f, 0.95f);
    p.dutySweep = r.Float("dutySweep", p.dutySweep, -10.0f, 10.0f);
    p.lowPass = r.Float("lowPass", p.lowPass, 0.0f, 20000.0f);
    p.lowPassSweep = r.Float("lowPassSweep", p.lowPassSweep, -32.0f, 32.0f);
    p.resonance = r.Float("resonance", p.resonance, 0.0f, 1.0f);
    p.highPass = r.Float("highPass", p.highPass, 0.0f, 20000.0f);
    p.volume = r.Float("volume", p.volume, 0.0f, 1.0f);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(p.Seconds() > 0.0f))
        throw JsonValueError(r.pointer(), "a sound needs some length: attack, sustain and decay "
                                          "are all 0");
    return p;
}

// The steps of a track, one word each: a note starts, "-" holds the one before, "." rests.
std::vector<MusicPattern::Note> ReadNotes(const json& v, const std::string& pointer, int steps) {
    if (!v.is_string())
        throw JsonValueError(pointer, "expected the steps as a text (\"C3 - . E3\"), found " +
                                          DescribeJsonValue(v));
    // Splits on any whitespace, so extra blanks or line breaks between steps do not count as
    // steps.
    std::istringstream words(v.get<std::string>());
    std::vector<MusicPattern::Note> notes;
    int step = 0;
    // True from a note until the next rest. It also guarantees that notes is not empty when a hold
    // extends notes.back().
    bool holding = false;
    for (std::string word; words >> word; ++step) {
        if (word == ".") {
            holding = false;
        } else if (word == "-") {
            if (!holding)
                throw JsonValueError(pointer, "step " + std::to_string(step + 1) +
                                                  ": \"-\" holds a note, and none sounds here");
            ++notes.back().steps;
        } else if (const auto hz = NoteFrequency(word)) {
            // "C3 - . E3" gives C3 at step 0 held for 2 steps and E3 at step 3 held for 1. Steps
            // count from 0 here, but from 1 in the error messages.
            notes.push_back({step, 1, *hz});
            holding = true;
        } else {
            throw JsonValueError(pointer, "step " + std::to_string(step + 1) + ": \"" + word +
                                              "\" is not a note (C4, F#3, Bb2), a hold (-) or a "
                                              "rest (.)");
        }
    }
    // By now step is the number of words, rests and holds included. Every track must fill the
    // pattern exactly, so a short one is refused, not padded with rests.
    if (step != steps)
        throw JsonValueError(pointer, "expected " + std::to_string(steps) +
                                          " steps, as the pattern has, found " +
                                          std::to_string(step));
    return notes;
}

template <class T, class Read> std::optional<T> ReadAsset(const std::string& file, Read read) {
    // The asset is kept outside the try block because the handler needs its text: a refusal
    // carries a JSON pointer, and the text is what ties that to a place in the file.
    AssetError error;
    auto asset = ReadJsonAsset(file, error);
    if (!asset) {
        AssetErrors::Report(error);
        return std::nullopt;
    }
    try {
        return read(asset->value);
    } catch (const JsonValueError& refused) {
        AssetErrors::Report(JsonValueAssetError(file, asset->text, refused));
        return std::nullopt;
    }
}

std::string FileOf(const std::string& path) {
    const auto file = Resources::FileFor(path, ".json");
    // When no file is found the path itself is returned, so the read that follows still has a name
    // to report.
    return file ? file->string() : path;
}

} // namespace

int64_t MusicPattern::StepStart(int k) const {
    // Worked out from k each time, not by adding up rounded steps, so rounding never accumulates
    // over the loop. At tempo 80 with 2 steps a beat a step lasts 0.375 s, and step 16 falls at 6
    // s.
    return std::llround(static_cast<double>(k) * StepSeconds() * kSampleRate);
}

std::optional<float> NoteFrequency(const std::string& name) {
    // Semitones above C, since the octave number changes at C and not at A.
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name.size() > 3 || name[0] < 'A' || name[0] > 'G')
        return std::nullopt;
    int semitone = kSemitones[name[0] - 'A'];
    size_t at = 1;
    // Only a lower-case b is a flat, so "Bb2" is the note B lowered by one: 11 - 1 = 10.
    if (name[at] == '#' || name[at] == 'b') {
        semitone += name[at] == '#' ? 1 : -1;
        ++at;
    }
    // Exactly one character may remain, the octave. The length is tested first, so "C#" is refused
    // before anything past its end is read.
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8')
        return std::nullopt;
    // "A4" gives 12 * 5 + 9 = 69, the reference for 440 Hz below; every 12 more doubles the pitch.
    // "Cb4" gives 59, the same as "B3".
    const int midi = 12 * (name[at] - '0' + 1) + semitone;
    return static_cast<float>(440.0 * std::exp2((midi - 69) / 12.0));
}

std::optional<EffectAsset> ReadSoundEffectFile(const std::string& file) {
    return ReadAsset<EffectAsset>(file, [](const json& value) {
        JsonObjectReader r(value, "", "a sound effect");
        RejectUnknownKeys(value, "", With(kSynthKeys, {"minGap"}), "a sound effect");
        EffectAsset e;
        e.params = ReadSynth(r, true);
        e.minGap = r.Float("minGap", 0.0f, 0.0f, 5.0f);
        return e;
    });
}

std::optional<MusicPattern> ReadMusicPatternFile(const std::string& file) {
    return ReadAsset<MusicPattern>(file, [](const json& value) {
        JsonObjectReader r(value, "", "a music pattern");
        RejectUnknownKeys(value, "",
                          {"tempo", "stepsPerBeat", "steps", "volume", "instruments", "tracks"},
                          "a music pattern");
        MusicPattern m;
        m.tempo = r.Float("tempo", m.tempo, 30.0f, 240.0f);
        m.stepsPerBeat = r.Int("stepsPerBeat", m.stepsPerBeat, 1, 8);
        // Must be read before the tracks, whose notes are counted against it.
        m.steps = r.Int("steps", m.steps, 1, 256);
        m.volume = r.Float("volume", m.volume, 0.0f, 1.0f);
        const json* instruments = r.Object("instruments");
        const json* tracks = r.Array("tracks");
        if (!instruments || !tracks || tracks->empty())
            throw JsonValueError("", "a music pattern needs \"instruments\" and at least one "
                                     "track in \"tracks\"");
        for (size_t i = 0; i < tracks->size(); ++i) {
            const std::string at = JsonPointerChild("/tracks", i);
            const json& t = (*tracks)[i];
            JsonObjectReader tr(t, at, "a track");
            RejectUnknownKeys(t, at, {"instrument", "gain", "notes"}, "a track");
            const std::string name = tr.String("instrument", "");
            // An instrument is read through each track that names it, so tracks sharing one hold
            // separate copies of its numbers.
            const auto it = instruments->find(name);
            if (it == instruments->end())
                throw JsonValueError(tr.PointerOf("instrument"),
                                     "expected the name of one of \"instruments\", found \"" +
                                         name + "\"");
            const std::string ip = JsonPointerChild("/instruments", name);
            RejectUnknownKeys(*it, ip, kSynthKeys, "an instrument");
            // The check above lets this key pass, so it has to be refused here.
            if (it->contains("frequency"))
                throw JsonValueError(JsonPointerChild(ip, "frequency"),
                                     "an instrument takes its pitch from the notes", true);
            JsonObjectReader ir(*it, ip, "an instrument");
            MusicPattern::Track track;
            track.instrument = ReadSynth(ir, false);
            track.gain = tr.Float("gain", 1.0f, 0.0f, 1.0f);
            const json* notes = tr.Find("notes");
            if (!notes)
                throw JsonValueError(at, "a track needs its \"notes\"");
            track.notes = ReadNotes(*notes, tr.PointerOf("notes"), m.steps);
            m.tracks.push_back(std::move(track));
        }
        return m;
    });
}

std::optional<EffectAsset> LoadSoundEffect(const std::string& path) {
    return ReadSoundEffectFile(FileOf(path));
}

std::optional<MusicPattern> LoadMusicPattern(const std::string& path) {
    return ReadMusicPatternFile(FileOf(path));
}

std::vector<float> RenderMusic(const MusicPattern& pattern) {
    // At least one sample long, because RenderSoundInto wraps its position within the buffer and
    // adds nothing to an empty one.
    std::vector<float> loop(
        static_cast<size_t>(std::max<int64_t>(1, pattern.StepStart(pattern.steps))), 0.0f);
    for (const MusicPattern::Track& track : pattern.tracks)
        for (const MusicPattern::Note& note : track.notes) {
            // A copy for each note, as pitch and sustain differ from note to note.
            SoundParams p = track.instrument;
            p.frequency = note.frequency;
            // The note sounds while it is held, then its instrument's decay lets it ring out.
            const double held = note.steps * pattern.StepSeconds();
            // The attack counts as part of the hold: a note held 0.75 s with an attack of 0.05 s
            // sustains for 0.7 s, and its decay starts as the hold ends. An attack longer than the
            // hold leaves no sustain but still runs in full, so the decay starts later.
            p.sustain = static_cast<float>(std::max(0.0, held - p.attack));
            // Adds to what is already there, so overlapping notes and tracks sum. The sum is not
            // clamped here and may go beyond 1.
            RenderSoundInto(p, track.gain * pattern.volume, loop, pattern.StepStart(note.step));
        }
    return loop;
}

} // namespace engine::audio
