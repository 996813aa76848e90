/*
 * Feeds clips of constant level to the mixer and compares the rendered samples with sums worked
 * out by hand. A test fills a bank, hands it to a mixer by command, applies volumes and plays, and
 * reads what Render writes. The bank is passed by address, so it is declared ahead of the mixer
 * and outlives it. The last two tests go through the audio front end and its command ring instead
 * of a bare mixer.
 */
#include "engine/audio/Mixer.h"
#include "engine/audio/Audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The mixer on rendered buffers: what each bus lets through, which voice makes way when too
// many sound at once, how often one effect may start, and where a panned sound is heard.

using namespace engine::audio;

namespace {

// The cosine and the sine of 45 degrees are both 0.7071 and their squares add up to 1, so a sound
// keeps its power wherever it is panned.
constexpr float kCentre = 0.70710678f; // either side's share of a sound in the middle

// A clip holding one level for `length` samples, so what comes out says who is playing.
SoundClip Level(const std::string& name, float level, Bus bus, int length = 48000) {
    SoundClip c;
    c.name = name;
    c.samples.assign(static_cast<size_t>(length), level);
    c.bus = bus;
    return c;
}

AudioCommand Play(int sound, float gain = 1.0f, float pan = 0.0f) {
    AudioCommand c;
    c.kind = AudioCommand::Kind::Play;
    c.sound = sound;
    c.gain = gain;
    c.pan = pan;
    return c;
}

AudioCommand Volume(Bus bus, float v) {
    AudioCommand c;
    c.kind = AudioCommand::Kind::SetVolume;
    c.bus = bus;
    c.gain = v;
    return c;
}

AudioCommand Use(const SoundBank& bank) {
    AudioCommand c;
    c.kind = AudioCommand::Kind::UseBank;
    c.bank = &bank;
    return c;
}

struct Frame {
    float left = 0, right = 0;
};

std::vector<Frame> Render(Mixer& m, int frames) {
    // Two floats a frame, left then right. The filler of -9 lies far outside the levels used here,
    // so a sample the mixer fails to write shows up as a wrong value instead of passing for
    // silence.
    std::vector<float> out(2 * static_cast<size_t>(frames), -9.0f);
    m.Render(out.data(), frames);
    std::vector<Frame> f(static_cast<size_t>(frames));
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = {out[2 * i], out[2 * i + 1]};
    return f;
}

} // namespace

TEST(Mixer, ABusAtZeroIsSilentAndTheOtherStillHeard) {
    SoundBank bank;
    const int effect = bank.Add(Level("effect", 0.25f, Bus::Sound));
    const int music = bank.Add(Level("music", 0.5f, Bus::Music));
    struct Case {
        const char* what;
        Bus muted;
        float effectHeard, musicHeard;
    };
    const Case cases[] = {
        {"sound at 0", Bus::Sound, 0.0f, 0.5f},
        {"music at 0", Bus::Music, 0.25f, 0.0f},
        {"master at 0", Bus::Master, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        for (bool musicToo : {false, true}) {
            Mixer m;
            m.Apply(Use(bank));
            // Set before anything plays, and the very first frame is checked, so the volume has to
            // hold at once, without a glide.
            m.Apply(Volume(c.muted, 0.0f));
            m.Apply(Play(effect));
            if (musicToo)
                m.Apply(Play(music));
            const float expected = (c.effectHeard + (musicToo ? c.musicHeard : 0.0f)) * kCentre;
            for (const Frame& f : Render(m, 1000)) {
                ASSERT_NEAR(f.left, expected, 1e-6) << c.what;
                ASSERT_NEAR(f.right, expected, 1e-6) << c.what;
            }
        }
    }
}

TEST(Mixer, AVolumeChangedWhilePlayingGlidesThereWithoutAClick) {
    SoundBank bank;
    const int effect = bank.Add(Level("effect", 0.5f, Bus::Sound));
    Mixer m;
    m.Apply(Use(bank));
    m.Apply(Play(effect));
    Render(m, 100);
    m.Apply(Volume(Bus::Sound, 0.0f));
    const std::vector<Frame> f = Render(m, Mixer::kRampSamples + 100);
    // Starts from the steady level of 0.354 so that the first step of the glide is measured too; a
    // plain cut to 0 would be one step of 0.354 against the 0.01 allowed.
    float previous = 0.5f * kCentre, biggestStep = 0.0f;
    for (const Frame& x : f) {
        biggestStep = std::max(biggestStep, std::abs(x.left - previous));
        previous = x.left;
    }
    EXPECT_LT(biggestStep, 0.01f);
    EXPECT_GT(f[Mixer::kRampSamples / 2].left, 0.1f) << "half way down";
    EXPECT_EQ(f[Mixer::kRampSamples].left, 0.0f) << "and silent once there";
}

TEST(Mixer, TheVoiceLimitDropsTheQuietestThenTheOldest) {
    // Each clip's level is a power of two, so the sum of what plays says which clips play.
    SoundBank bank;
    for (int i = 0; i < 6; ++i)
        bank.Add(Level(std::string(1, static_cast<char>('a' + i)), std::ldexp(1.0f, -(i + 2)),
                       Bus::Sound));
    SoundClip music = Level("music", 1.0f / 256.0f, Bus::Music);
    music.loop = true;
    const int musicId = bank.Add(std::move(music));
    struct Start {
        int sound;
        float gain;
    };
    struct Case {
        const char* what;
        std::vector<Start> starts; // with a limit of 3 voices
        std::vector<Start> heard;
    };
    // The gain of the start ranks the voices, not the loudness of the clip. In the second case
    // clip 3 sounds softest, 0.03125 * 0.6 = 0.019 against 0.125 * 0.2 = 0.025 for clip 1, yet
    // clip 1 goes because 0.2 is the lowest gain.
    const Case cases[] = {
        {"room for all", {{0, 1}, {1, 1}}, {{0, 1}, {1, 1}}},
        {"the quietest makes way",
         {{0, 1}, {1, 0.2f}, {2, 0.5f}, {3, 0.6f}},
         {{0, 1}, {2, 0.5f}, {3, 0.6f}}},
        {"of equally quiet ones the oldest",
         {{0, 0.5f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}},
         {{1, 0.5f}, {2, 0.5f}, {3, 0.5f}}},
        {"a start quieter than all is the one dropped",
         {{0, 1}, {1, 1}, {2, 1}, {3, 0.1f}},
         {{0, 1}, {1, 1}, {2, 1}}},
        {"the music never makes way",
         {{musicId, 0.01f}, {0, 1}, {1, 1}, {2, 1}},
         {{musicId, 0.01f}, {1, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        Mixer m(3);
        m.Apply(Use(bank));
        for (const Start& s : c.starts)
            m.Apply(Play(s.sound, s.gain));
        float expected = 0.0f;
        for (const Start& h : c.heard)
            expected += bank.Get(h.sound)->samples[0] * h.gain * kCentre;
        // One frame is enough as the clips hold one level; a voice that made way must already be
        // gone from it, with no fade-out.
        EXPECT_NEAR(Render(m, 1)[0].left, expected, 1e-7) << c.what;
        EXPECT_EQ(m.playing(), static_cast<int>(c.heard.size())) << c.what;
        EXPECT_EQ(m.dropped(), static_cast<int64_t>(c.starts.size() - c.heard.size())) << c.what;
    }
}

TEST(Mixer, AnEffectStartsAgainOnlyAfterItsGap) {
    // A tick of 100 samples that may start every 4,800 (0.1 s), asked for every 60 Hz frame.
    SoundBank bank;
    SoundClip tick = Level("tick", 0.5f, Bus::Sound, 100);
    tick.minGapSamples = 4800;
    const int id = bank.Add(std::move(tick));
    const int free = bank.Add(Level("free", 0.5f, Bus::Sound, 100));
    for (int sound : {id, free}) {
        Mixer m(32);
        m.Apply(Use(bank));
        int starts = 0;
        for (int frame = 0; frame < 60; ++frame) {
            m.Apply(Play(sound));
            m.Apply(Play(sound)); // twice in one frame is one start at most
            // The tick is over after 100 of the 800 samples rendered per frame, so a first sample
            // above 0 means that a new one has just started.
            starts += Render(m, 800)[0].left > 0.0f;
        }
        if (sound == id) {
            EXPECT_EQ(starts, 10) << "one start every six frames over a second";
            // 120 requests less the 10 starts, which fall in frames 0, 6, 12 and so on up to 54,
            // as 4800 / 800 = 6.
            EXPECT_EQ(m.rateLimited(), 110);
        } else {
            EXPECT_EQ(starts, 60) << "without a gap every frame starts it";
        }
    }
}

TEST(Mixer, APannedSoundIsHeardFromItsSide) {
    SoundBank bank;
    const int id = bank.Add(Level("effect", 0.5f, Bus::Sound));
    struct Case {
        float pan, left, right;
    };
    // Pan maps to an angle of (pan + 1) * 45 degrees, its cosine going left and its sine right:
    // 0.5 gives 67.5 degrees, so 0.191 left and 0.462 right.
    const Case cases[] = {
        {-1.0f, 0.5f, 0.0f},
        {0.0f, 0.5f * kCentre, 0.5f * kCentre},
        {1.0f, 0.0f, 0.5f},
        {0.5f, 0.5f * std::cos(0.375f * 3.14159265f), 0.5f * std::sin(0.375f * 3.14159265f)},
    };
    for (const Case& c : cases) {
        Mixer m;
        m.Apply(Use(bank));
        m.Apply(Play(id, 1.0f, c.pan));
        const Frame f = Render(m, 1)[0];
        EXPECT_NEAR(f.left, c.left, 1e-6) << "pan " << c.pan;
        EXPECT_NEAR(f.right, c.right, 1e-6) << "pan " << c.pan;
    }
}

TEST(Audio, AFeedConnectedLateHearsTheVolumesAndSoundsInForce) {
    auto bank = std::make_shared<SoundBank>();
    const int id = bank->Add(Level("effect", 0.5f, Bus::Sound));
    Audio::UseBank(bank);
    Audio::SetVolume(Bus::Sound, 0.5f);
    Audio::Play(id); // nobody listens yet: nothing to hear, nothing kept
    AudioFeed* feed = Audio::Connect();
    std::vector<float> out(2, -1.0f);
    feed->Render(out.data(), 1);
    EXPECT_EQ(out[0], 0.0f);
    Audio::Play(id);
    feed->Render(out.data(), 1);
    // The volume set before connecting is in force in full, 0.177, and not still gliding down from
    // 1.
    EXPECT_NEAR(out[0], 0.5f * 0.5f * kCentre, 1e-6);
    // The audio state is shared by the whole process, so feed, volume and bank are given back
    // before another test runs.
    Audio::Disconnect(feed);
    Audio::SetVolume(Bus::Sound, 1.0f);
    Audio::UseBank(nullptr);
}

TEST(Audio, AFullRingLosesCommandsRatherThanWaiting) {
    AudioFeed feed;
    size_t taken = 0;
    // Ends only because Send refuses a command once the ring is full; nothing reads the ring
    // meanwhile, so a Send that waited would hang here.
    while (feed.Send(Play(0)))
        ++taken;
    EXPECT_EQ(taken, AudioFeed::kRingSize);
    std::vector<float> out(2);
    feed.Render(out.data(), 1); // drains it
    EXPECT_TRUE(feed.Send(Play(0)));
}
