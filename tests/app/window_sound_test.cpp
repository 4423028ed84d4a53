// A windowed run's sound, through SDL's own card drivers: the offscreen window and the disk card,
// which writes what it is given to a file, so the mixer's output can be read back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

constexpr int kRate = 22050;  // the card is opened at the rate the game's sounds are made at

TEST(WindowSound, TheMenuMusicComesOutOfTheCardUnbroken) {
    TempFolder dir;
    const auto raw = dir.Path() / "card.raw";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    // Under AddressSanitizer: the GL driver, loaded and let go at run time, leaves allocations that
    // LeakSanitizer can no longer tell apart; the game's own are checked by the headless tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string kept = asan ? asan : "";
    setenv("ASAN_OPTIONS", (kept + (kept.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    // Two seconds of the main menu; the loop's own wrap is the mixer's and the clip's to show.
    const RunResult run = RunSkyrocket({"--data-dir", (dir.Path() / "data").string(), "--frames", "120"}, dir.Path());
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_VIDEODRIVER");
    if (asan)
        setenv("ASAN_OPTIONS", kept.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    ASSERT_GT(samples.size(), static_cast<std::size_t>(kRate)) << "less than a second came out";

    // From the first note on, the music plays without a quiet stretch.
    std::size_t first = 0;
    while (first < samples.size() && std::abs(samples[first]) < 1000) ++first;
    ASSERT_LT(first, samples.size()) << "the card heard only silence";
    std::size_t longest = 0, quiet = 0;
    for (std::size_t i = first; i < samples.size(); ++i) {
        quiet = std::abs(samples[i]) < 300 ? quiet + 1 : 0;
        longest = std::max(longest, quiet);
    }
    EXPECT_LT(static_cast<double>(longest) / kRate, 0.05);
}

}  // namespace
