/*
 * Writes the game's mixed sound to a WAV file, as far as the caller's clock has come. Open writes
 * a header for no sound and connects a feed, AdvanceTo renders and appends what is due, and Close
 * writes the final sizes. `written_` is the position shared by all of them, and `good_` turns
 * false at the first failed write and stays so.
 */
#include "app/headless/AudioRecording.h"

#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace app {

namespace {

// AdvanceTo writes its 16-bit samples straight from memory, and WAV wants the low byte first. The
// header fields are laid out byte by byte and don't depend on this.
static_assert(std::endian::native == std::endian::little, "samples are written as they lie");

constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;
constexpr int kChunkFrames = 4096;

void Put32(unsigned char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

void Put16(unsigned char* at, uint16_t v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

} // namespace

AudioRecording::~AudioRecording() {
    Close();
}

bool AudioRecording::Open(const std::string& path, std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the audio file " + path + ": " + std::strerror(errno);
        return false;
    }
    WriteHeader();
    // Flushed at once so that a place that can't be written to shows up now and not in the middle
    // of a run.
    if (!good_ || std::fflush(file_) != 0) {
        error = "cannot write the audio file " + path + ": " + std::strerror(errno);
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    // Connected only once the file is known to work, so a failed Open leaves no feed behind.
    feed_ = engine::audio::Audio::Connect();
    mix_.resize(static_cast<size_t>(kChannels * kChunkFrames));
    pcm_.resize(mix_.size());
    return true;
}

void AudioRecording::WriteHeader() {
    // The canonical 44-byte header of PCM data, little-endian, sizes as far as written.
    const uint64_t bytes = static_cast<uint64_t>(written_) * kChannels * kBytesPerSample;
    // Capped so that 36 + data still fits the 32-bit field. At 48 kHz a second takes 192,000
    // bytes, so the cap is met after about 6.2 hours of sound.
    const auto data = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu - 36));
    unsigned char h[44] = {};
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1); // PCM
    Put16(h + 22, kChannels);
    Put32(h + 24, engine::audio::kSampleRate);
    Put32(h + 28, engine::audio::kSampleRate * kChannels * kBytesPerSample);
    Put16(h + 32, kChannels * kBytesPerSample);
    Put16(h + 34, 8 * kBytesPerSample);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
    // Overwrites the header in place, then goes back to the end, where the next samples belong.
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h ||
        std::fseek(file_, 0, SEEK_END) != 0)
        good_ = false;
    headerAt_ = written_;
}

void AudioRecording::AdvanceTo(double seconds) {
    if (!file_ || !feed_)
        return;
    // Counted from the start of the run, not added up frame by frame, so rounding doesn't build
    // up. A time already covered writes nothing.
    const int64_t target = std::llround(seconds * engine::audio::kSampleRate);
    while (written_ < target) {
        const int n = static_cast<int>(std::min<int64_t>(target - written_, kChunkFrames));
        feed_->Render(mix_.data(), n);
        // Clamped before scaling, as a loud mix can pass 1.0 and would not fit 16 bits.
        for (size_t i = 0; i < static_cast<size_t>(kChannels * n); ++i)
            pcm_[i] = static_cast<int16_t>(std::lrint(std::clamp(mix_[i], -1.0f, 1.0f) * 32767.0f));
        if (std::fwrite(pcm_.data(), sizeof(int16_t), static_cast<size_t>(kChannels * n), file_) !=
            static_cast<size_t>(kChannels * n))
            good_ = false;
        written_ += n;
    }
    // The header keeps up once a second, so a run that is killed leaves a file that plays.
    if (written_ - headerAt_ >= engine::audio::kSampleRate) {
        WriteHeader();
        if (std::fflush(file_) != 0)
            good_ = false;
    }
}

// A second call, such as the destructor's, finds both pointers null and only returns `good_`.
bool AudioRecording::Close() {
    if (feed_) {
        engine::audio::Audio::Disconnect(feed_);
        feed_ = nullptr;
    }
    if (!file_)
        return good_;
    WriteHeader();
    if (std::fclose(file_) != 0)
        good_ = false;
    file_ = nullptr;
    return good_;
}

} // namespace app
