// The sound's costs: mixing one frame of audio (800 stereo samples, a 60 Hz frame) with 16
// voices playing, as the audio callback does it, with the heap allocations it makes (none
// should); and rendering the packaged effects and the music loop, which start-up pays once.
#include "bench/support/AllocationCounter.h"

#include "engine/audio/Audio.h"
#include "engine/audio/SoundAsset.h"
#include "engine/audio/Synth.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine::audio;

// Counts stereo pairs, not floats: 48000 / 60 gives 800, so the output buffer below needs 2 * 800
// = 1600 floats.
constexpr int kFrameSamples = kSampleRate / 60;
const std::filesystem::path kAudioAssets = std::filesystem::path(BEANTOBAR_ASSET_DIR) / "audio";

void BM_MixOneFrameWith16Voices(benchmark::State& state) {
    SoundBank bank;
    for (int i = 0; i < 16; ++i) {
        SoundParams p;
        p.wave = Waveform::Triangle;
        // Each voice gets its own pitch, from 220 Hz for the first to 220 + 30 * 15 = 670 Hz for
        // the last.
        p.frequency = 220.0f + 30.0f * static_cast<float>(i);
        p.sustain = 2.0f;
        SoundClip clip;
        clip.name = "voice" + std::to_string(i);
        clip.samples = RenderSound(p);
        clip.loop = true; // all 16 sound for the whole run
        clip.bus = i == 0 ? Bus::Music : Bus::Sound;
        bank.Add(std::move(clip));
    }
    AudioFeed feed(16);
    // The bank goes first because the play commands after it name their sounds only by index. The
    // command carries a plain pointer, so the bank is declared before the feed and outlives it.
    AudioCommand use;
    use.kind = AudioCommand::Kind::UseBank;
    use.bank = &bank;
    feed.Send(use);
    for (int i = 0; i < 16; ++i) {
        AudioCommand play;
        play.sound = i;
        play.gain = 0.5f;
        // Spreads the voices across the stereo field: voice 0 gets -1, voice 8 gets 0 and voice 15
        // gets 0.875.
        play.pan = static_cast<float>(i - 8) / 8.0f;
        feed.Send(play);
    }
    std::vector<float> out(2 * kFrameSamples);
    // One frame is rendered before counting starts, so the work of taking up the queued commands
    // stays out of the figures and the voice count is read after it.
    feed.Render(out.data(), kFrameSamples);
    state.counters["voices"] = feed.mixer().playing();
    const long long before = bench_support::Allocations();
    for (auto _ : state) {
        feed.Render(out.data(), kFrameSamples);
        benchmark::DoNotOptimize(out.data());
    }
    bench_support::ReportAllocations(state, "allocs_per_frame", before);
    state.counters["frame_ms_of_audio"] = 1000.0 / 60.0;
}
BENCHMARK(BM_MixOneFrameWith16Voices);

void BM_RenderPackagedEffects(benchmark::State& state) {
    std::vector<EffectAsset> effects;
    // The music file is a pattern with its own reader and benchmark. An effect that cannot be read
    // is skipped, so the "effects" counter tells how many were really rendered.
    for (const auto& e : std::filesystem::directory_iterator(kAudioAssets))
        if (e.path().stem() != "music")
            if (auto effect = ReadSoundEffectFile(e.path().string()))
                effects.push_back(*effect);
    // One iteration renders the whole set, so the time is the total for all effects, without
    // reading the files.
    for (auto _ : state)
        for (const EffectAsset& e : effects)
            benchmark::DoNotOptimize(RenderSound(e.params).data());
    state.counters["effects"] = static_cast<double>(effects.size());
}
BENCHMARK(BM_RenderPackagedEffects)->Unit(benchmark::kMillisecond);

void BM_RenderMusicLoop(benchmark::State& state) {
    const auto pattern = ReadMusicPatternFile((kAudioAssets / "music.json").string());
    if (!pattern) {
        state.SkipWithError("no music pattern");
        return;
    }
    // Declared outside the loop so the last length survives for the seconds counter.
    size_t samples = 0;
    for (auto _ : state) {
        const std::vector<float> loop = RenderMusic(*pattern);
        samples = loop.size();
        benchmark::DoNotOptimize(loop.data());
    }
    state.counters["loop_seconds"] = static_cast<double>(samples) / kSampleRate;
}
BENCHMARK(BM_RenderMusicLoop)->Unit(benchmark::kMillisecond);

} // namespace
