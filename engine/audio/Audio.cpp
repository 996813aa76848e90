/*
 * Turns calls to play, stop, set volume or change bank into commands sent to every connected feed.
 * Each feed's Render takes its waiting commands off a ring and applies them to its own mixer
 * before mixing. The current bank and bus volumes are also kept in one shared state, so a feed
 * connected later starts with them, though not with sounds already started.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <array>
#include <vector>

namespace engine::audio {

void AudioFeed::Render(float* stereo, int frames) {
    AudioCommand c;
    while (ring_.Pop(c))
        mixer_.Apply(c);
    mixer_.Render(stereo, frames);
}

namespace {

struct State {
    std::vector<std::unique_ptr<AudioFeed>> feeds;
    std::shared_ptr<const SoundBank> bank;
    // Banks an earlier feed may still be reading; let go once no feed is connected.
    std::vector<std::shared_ptr<const SoundBank>> retired;
    std::array<float, kBusCount> volumes{1.0f, 1.0f, 1.0f};
    // Counted per feed: a command that two feeds refuse adds two.
    int64_t lost = 0;
};

State& S() {
    static State s;
    return s;
}

void SendAll(const AudioCommand& c) {
    for (auto& feed : S().feeds)
        if (!feed->Send(c))
            ++S().lost;
}

} // namespace

AudioFeed* Audio::Connect(int voiceLimit) {
    State& s = S();
    s.feeds.push_back(std::make_unique<AudioFeed>(voiceLimit));
    AudioFeed* feed = s.feeds.back().get();
    AudioCommand c;
    c.kind = AudioCommand::Kind::UseBank;
    c.bank = s.bank.get();
    // Sent to the new feed alone, bank first and then one volume per bus; the bank is null if none
    // has been set.
    feed->Send(c);
    for (int b = 0; b < kBusCount; ++b) {
        c = {};
        c.kind = AudioCommand::Kind::SetVolume;
        c.bus = static_cast<Bus>(b);
        c.gain = s.volumes[static_cast<size_t>(b)];
        feed->Send(c);
    }
    return feed;
}

// Destroys the feed, so its Render must not be running or be called again.
void Audio::Disconnect(AudioFeed* feed) {
    State& s = S();
    s.feeds.erase(std::remove_if(s.feeds.begin(), s.feeds.end(),
                                 [feed](const auto& f) { return f.get() == feed; }),
                  s.feeds.end());
    if (s.feeds.empty())
        s.retired.clear();
}

bool Audio::Connected() {
    return !S().feeds.empty();
}

void Audio::UseBank(std::shared_ptr<const SoundBank> bank) {
    State& s = S();
    // Commands carry a bare pointer, so a feed may use the old bank until its Render reaches the
    // UseBank command.
    if (s.bank && !s.feeds.empty())
        s.retired.push_back(s.bank);
    s.bank = std::move(bank);
    AudioCommand c;
    c.kind = AudioCommand::Kind::UseBank;
    c.bank = s.bank.get();
    SendAll(c);
}

const SoundBank* Audio::bank() {
    return S().bank.get();
}

void Audio::Play(int sound, float gain, float pan) {
    if (S().feeds.empty())
        return;
    AudioCommand c;
    c.kind = AudioCommand::Kind::Play;
    c.sound = sound;
    c.gain = gain;
    c.pan = pan;
    SendAll(c);
}

void Audio::Stop(int sound) {
    AudioCommand c;
    c.kind = AudioCommand::Kind::Stop;
    c.sound = sound;
    SendAll(c);
}

void Audio::StopAll() {
    AudioCommand c;
    c.kind = AudioCommand::Kind::StopAll;
    SendAll(c);
}

void Audio::SetVolume(Bus bus, float volume) {
    const int b = static_cast<int>(bus);
    if (b < 0 || b >= kBusCount)
        return;
    // Kept even with no feed connected, for Connect to send later.
    S().volumes[static_cast<size_t>(b)] = volume;
    AudioCommand c;
    c.kind = AudioCommand::Kind::SetVolume;
    c.bus = bus;
    c.gain = volume;
    SendAll(c);
}

float Audio::volume(Bus bus) {
    const int b = static_cast<int>(bus);
    return b >= 0 && b < kBusCount ? S().volumes[static_cast<size_t>(b)] : 0.0f;
}

int64_t Audio::lost() {
    return S().lost;
}

} // namespace engine::audio
