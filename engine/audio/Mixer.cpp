/*
 * Turns commands into changes to a fixed set of voices and mixes those voices into clipped stereo.
 * Apply starts, stops or retunes at once; Render then works block by block, summing voices into a
 * sound and a music buffer before the gliding bus volumes scale them. clock_ advances only in
 * Render and is the time base for the gap between starts of one clip. Voices point straight into
 * the bank's samples, so a bank must outlive its use here, and Apply and Render must not overlap.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

namespace {
constexpr float kQuarterPi = 0.78539816f;
// Half the minimum, so clock_ - kNever stays representable (2^62 at clock 0) and a clip's first
// start passes any gap.
constexpr int64_t kNever = INT64_MIN / 2;
} // namespace

Mixer::Mixer(int voiceLimit) : limit_(std::clamp(voiceLimit, 1, kMaxVoices)) {
    lastStart_.fill(kNever);
    current_.fill(1.0f);
    target_.fill(1.0f);
}

void Mixer::Apply(const AudioCommand& c) {
    switch (c.kind) {
    case AudioCommand::Kind::Play:
        Start(c);
        break;
    case AudioCommand::Kind::Stop:
        for (Voice& v : voices_)
            if (v.active && v.sound == c.sound)
                v.active = false;
        break;
    case AudioCommand::Kind::StopAll:
        for (Voice& v : voices_)
            v.active = false;
        break;
    case AudioCommand::Kind::SetVolume:
        SetVolume(c.bus, c.gain);
        break;
    case AudioCommand::Kind::UseBank:
        // Ids name clips of one bank: what plays from the old one stops.
        for (Voice& v : voices_)
            v.active = false;
        // These times belong to the old bank's ids; kept, they could hold back an unrelated new
        // clip.
        lastStart_.fill(kNever);
        bank_ = c.bank;
        break;
    }
}

int Mixer::playing() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

bool Mixer::BusBusy(Bus bus) const {
    // Master counts as busy with any voice, since both other buses pass through it.
    return std::any_of(voices_.begin(), voices_.end(), [bus](const Voice& v) {
        return v.active && (bus == Bus::Master || v.bus == bus);
    });
}

void Mixer::SetVolume(Bus bus, float volume) {
    const int b = static_cast<int>(bus);
    if (b < 0 || b >= kBusCount)
        return;
    // Clamping alone would let a NaN through; infinity becomes silence too, not full volume.
    volume = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
    target_[b] = volume;
    // Nothing heard on the bus: no glide to hear either.
    if (!BusBusy(bus)) {
        current_[b] = volume;
        // A glide left running would keep adding its old step to the new volume.
        rampLeft_[b] = 0;
        return;
    }
    // The glide leaves from the volume heard now, so a change in mid-glide makes no jump. From 1
    // to 0.5 the step is -0.5 / 480 a frame.
    rampLeft_[b] = kRampSamples;
    step_[b] = (volume - current_[b]) / static_cast<float>(kRampSamples);
}

void Mixer::Start(const AudioCommand& c) {
    const SoundClip* clip = bank_ ? bank_->Get(c.sound) : nullptr;
    // Get has already refused negative ids, so only the upper bound of lastStart_ is left to
    // check. An empty looping clip would keep MixVoices in its loop forever.
    if (!clip || clip->samples.empty() || c.sound >= kMaxSounds)
        return;
    int64_t& last = lastStart_[static_cast<size_t>(c.sound)];
    // With a gap of 2400 and a last start at 10000, a start at 12000 is refused and one at 12400
    // passes. A refusal leaves the last start unchanged, so repeated requests cannot postpone the
    // next one.
    if (clip->minGapSamples > 0 && clock_ - last < clip->minGapSamples) {
        ++rateLimited_;
        return;
    }
    const float gain = std::clamp(std::isfinite(c.gain) ? c.gain : 0.0f, 0.0f, 1.0f);

    Voice* slot = nullptr;
    // limit_ never exceeds the size of voices_, so a free slot is sure to be found here.
    if (playing() < limit_) {
        for (Voice& v : voices_)
            if (!v.active) {
                slot = &v;
                break;
            }
    } else {
        // Full: the quietest voice makes way, the oldest of equally quiet ones; the music
        // never does. A start quieter than everything playing is the one dropped.
        for (Voice& v : voices_) {
            if (!v.active || v.loop)
                continue;
            if (!slot || v.gain < slot->gain || (v.gain == slot->gain && v.order < slot->order))
                slot = &v;
        }
        ++dropped_;
        // No slot means that only loops are playing. On equal gain the newcomer wins: against 0.5
        // and 0.3, a start at 0.3 replaces the 0.3, and one at 0.2 is dropped.
        if (!slot || slot->gain > gain)
            return;
    }
    // Recorded only once a slot is certain, so a start dropped for want of a voice does not block
    // the next.
    last = clock_;
    const float pan = std::clamp(std::isfinite(c.pan) ? c.pan : 0.0f, -1.0f, 1.0f);
    // Equal power: a sound keeps its loudness as it crosses from one side to the other.
    const float angle = (pan + 1.0f) * kQuarterPi;
    Voice& v = *slot;
    v.active = true;
    v.sound = c.sound;
    v.data = clip->samples.data();
    v.length = static_cast<int64_t>(clip->samples.size());
    v.pos = 0;
    v.gain = gain;
    // Pan -1 gives angle 0, all left; pan 0 gives about 0.707 of the gain on each side.
    v.left = gain * std::cos(angle);
    v.right = gain * std::sin(angle);
    v.bus = clip->bus == Bus::Music ? Bus::Music : Bus::Sound;
    v.loop = clip->loop;
    v.order = ++started_;
}

void Mixer::MixVoices(int frames) {
    std::fill(soundBus_.begin(), soundBus_.begin() + 2 * frames, 0.0f);
    std::fill(musicBus_.begin(), musicBus_.begin() + 2 * frames, 0.0f);
    for (Voice& v : voices_) {
        if (!v.active)
            continue;
        float* out = v.bus == Bus::Music ? musicBus_.data() : soundBus_.data();
        int i = 0;
        while (i < frames && v.active) {
            // A run ends with the clip or the block, whichever is first: a 100-sample loop fills
            // 256 frames as 100, 100 and 56.
            const int64_t run = std::min<int64_t>(frames - i, v.length - v.pos);
            const float* in = v.data + v.pos;
            for (int64_t k = 0; k < run; ++k) {
                out[2 * (i + k)] += in[k] * v.left;
                out[2 * (i + k) + 1] += in[k] * v.right;
            }
            i += static_cast<int>(run);
            v.pos += run;
            if (v.pos >= v.length) {
                if (v.loop)
                    v.pos = 0;
                else
                    v.active = false;
            }
        }
    }
}

void Mixer::Render(float* stereo, int frames) {
    constexpr int master = static_cast<int>(Bus::Master);
    constexpr int sound = static_cast<int>(Bus::Sound);
    constexpr int music = static_cast<int>(Bus::Music);
    while (frames > 0) {
        // The bus buffers hold one block, so 600 frames are mixed as 256, 256 and 88.
        const int n = std::min(frames, kBlock);
        MixVoices(n);
        for (int i = 0; i < n; ++i) {
            for (int b = 0; b < kBusCount; ++b)
                if (rampLeft_[b] > 0) {
                    current_[b] += step_[b];
                    // Landing on the target itself removes the rounding error the repeated steps
                    // gather.
                    if (--rampLeft_[b] == 0)
                        current_[b] = target_[b];
                }
            const float s = current_[sound] * current_[master];
            const float m = current_[music] * current_[master];
            for (int ch = 0; ch < 2; ++ch) {
                const float x = soundBus_[static_cast<size_t>(2 * i + ch)] * s +
                                musicBus_[static_cast<size_t>(2 * i + ch)] * m;
                stereo[2 * i + ch] = std::clamp(x, -1.0f, 1.0f);
            }
        }
        stereo += 2 * n;
        frames -= n;
        clock_ += n;
    }
}

} // namespace engine::audio
