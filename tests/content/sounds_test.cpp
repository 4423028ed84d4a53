#include "content/sounds.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

/// The longest run of near-silent samples, in seconds, counting on across the end into the start
/// as a loop plays.
double LongestSilenceLooped(const SoundClip& clip) {
    constexpr int kQuiet = 300;  // about 1 % of full scale
    const std::size_t n = clip.samples.size();
    std::size_t longest = 0, run = 0;
    for (std::size_t i = 0; i < 2 * n; ++i) {
        run = std::abs(clip.samples[i % n]) < kQuiet ? run + 1 : 0;
        longest = std::max(longest, std::min(run, n));
    }
    return static_cast<double>(longest) / clip.sampleRate;
}

TEST(Sounds, TheMusicLoopsPlayOnWithoutAGap) {
    struct Case {
        const char* name;
        std::shared_ptr<const SoundClip> clip;
    };
    const Case cases[] = {{"menu loop", Sounds::MenuLoop()}, {"in-flight loop", Sounds::InFlightLoop()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.clip);
        ASSERT_GT(c.clip->Seconds(), 2);
        EXPECT_LT(LongestSilenceLooped(*c.clip), 0.05);
    }
}

}  // namespace
