// The window's mixer, without a sound card: what it writes into the card's buffers.
#include "platform/sdl/sound_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::shared_ptr<const SoundClip> Constant(std::int16_t value, int samples, int rate = 1000) {
    auto clip = std::make_shared<SoundClip>();
    clip->name = "constant";
    clip->sampleRate = rate;
    clip->samples.assign(static_cast<std::size_t>(samples), value);
    return clip;
}

std::vector<std::int16_t> Mixed(SoundMixer& mixer, int frames, int channels = 1) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames * channels), -1);
    mixer.Mix(out.data(), frames, channels);
    return out;
}

int Count(const std::vector<std::int16_t>& samples, std::int16_t value) {
    return static_cast<int>(std::count(samples.begin(), samples.end(), value));
}

TEST(SoundMixer, ALoopWrapsRoundWithoutAGapAndAOneShotEnds) {
    SoundMixer mixer(1000);
    int loop = 0, shot = 0;
    mixer.Play(&loop, Constant(1000, 300), true, 1);
    mixer.Play(&shot, Constant(500, 250), false, 1);
    // Buffers that do not line up with the clips: the loop goes round twice, the one-shot ends in the second.
    const std::vector<std::int16_t> first = Mixed(mixer, 200), second = Mixed(mixer, 200), third = Mixed(mixer, 300);
    EXPECT_EQ(Count(first, 1500), 200);
    EXPECT_EQ(Count(second, 1500), 50);
    EXPECT_EQ(Count(second, 1000), 150);
    EXPECT_EQ(Count(third, 1000), 300) << "the loop never falls silent";
    EXPECT_TRUE(mixer.IsPlaying(&loop));
    EXPECT_FALSE(mixer.IsPlaying(&shot));

    mixer.Stop(&loop);
    EXPECT_FALSE(mixer.IsPlaying(&loop));
    EXPECT_EQ(Count(Mixed(mixer, 100), 0), 100);
}

TEST(SoundMixer, SourcesAddUpWithinFullScaleAtTheirVolumeAndRate) {
    struct Case {
        const char* what;
        std::int16_t a, b;
        float volumeA;
        int rateA;
        int frames;
        std::int16_t expected;
        int expectedCount;  // of the frames
    };
    const Case cases[] = {
        {"two sources add up", 1000, 2000, 1, 1000, 100, 3000, 100},
        {"the sum is held at full scale", 30000, 30000, 1, 1000, 100, 32767, 100},
        {"and below it", -30000, -30000, 1, 1000, 100, -32768, 100},
        {"a quieter source", 1000, 0, 0.5f, 1000, 100, 500, 100},
        // Made at twice the mixer's rate, the first clip of 200 samples is over after 100 frames.
        {"a clip of another rate", 1000, 0, 1, 2000, 150, 1000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundMixer mixer(1000);
        int a = 0, b = 0;
        mixer.Play(&a, Constant(c.a, 200, c.rateA), false, c.volumeA);
        mixer.Play(&b, Constant(c.b, 200), false, 1);
        EXPECT_EQ(Count(Mixed(mixer, c.frames), c.expected), c.expectedCount);
    }
}

TEST(SoundMixer, PlayingAgainRestartsTheSourceAndEveryChannelGetsTheSample) {
    SoundMixer mixer(1000);
    int source = 0;
    mixer.Play(&source, Constant(700, 100), false, 1);
    Mixed(mixer, 80);
    mixer.Play(&source, Constant(700, 100), false, 1);  // from its beginning, not a second voice
    const std::vector<std::int16_t> stereo = Mixed(mixer, 100, 2);
    EXPECT_EQ(Count(stereo, 700), 200);
    EXPECT_FALSE(mixer.IsPlaying(&source));
    mixer.Play(&source, nullptr, true, 1);  // no clip: nothing plays
    EXPECT_FALSE(mixer.IsPlaying(&source));
}

TEST(SoundMixer, AGroupsLevelIsHeardAtOnceOnWhatPlaysAndOnlyOnItsGroup) {
    SoundMixer mixer(1000);
    int music = 0, click = 0;
    mixer.Play(&music, Constant(1000, 100), true, 1, AudioGroup::Music);
    mixer.Play(&click, Constant(400, 1000), false, 0.5f, AudioGroup::Sound);
    EXPECT_EQ(Count(Mixed(mixer, 50), 1200), 50);
    mixer.SetGroupVolume(AudioGroup::Music, 0.5f);  // while the loop plays
    EXPECT_EQ(Count(Mixed(mixer, 50), 700), 50);
    mixer.SetGroupVolume(AudioGroup::Sound, 0);
    EXPECT_EQ(Count(Mixed(mixer, 50), 500), 50);
    mixer.SetGroupVolume(AudioGroup::Music, 7);  // out of range: held to full
    EXPECT_EQ(Count(Mixed(mixer, 50), 1000), 50);
    EXPECT_TRUE(mixer.IsPlaying(&click)) << "a silenced source still plays, silently";
}

}  // namespace
