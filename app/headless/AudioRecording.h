#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace engine::audio {
class AudioFeed;
}

namespace app {

// `--audio-out`: the run's mixed sound as a 16-bit stereo WAV at 48 kHz, rendered on the
// game's own clock rather than a device's, so the same run always writes the same bytes. The
// sound the game asks for during a frame starts where the next frame starts: the first frame
// builds the world, and the file is silent until play begins at its end. The runner writes a
// frame's stretch just before stepping it.
class AudioRecording {
public:
    AudioRecording() = default;
    ~AudioRecording();
    AudioRecording(const AudioRecording&) = delete;
    AudioRecording& operator=(const AudioRecording&) = delete;

    // Creates (or empties) the file and starts listening to the game's sound; false with the
    // reason when the file can't be written. Open it before the game starts, so it hears the
    // game from its first frame.
    bool Open(const std::string& path, std::string& error);
    bool open() const { return file_ != nullptr; }

    // Writes the sound up to `seconds` since the run began (the start of the first frame).
    void AdvanceTo(double seconds);
    // Finishes the file (its header says how long it is) and stops listening; false when any
    // write failed (a full disk).
    bool Close();
    bool good() const { return good_; }

private:
    void WriteHeader();

    std::FILE* file_ = nullptr;
    engine::audio::AudioFeed* feed_ = nullptr;
    std::vector<float> mix_;
    std::vector<int16_t> pcm_;
    int64_t written_ = 0; // stereo frames
    int64_t headerAt_ = 0;
    bool good_ = true;
};

} // namespace app
