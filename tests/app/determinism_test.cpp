// The same seed and the same input give the same run, to the pixel.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/run_binary.h"

namespace {

// Binary mode keeps the PNG bytes as they are on disk. A file that cannot be opened reads as an
// empty string, which the size check in the test turns into a failure.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Determinism, ASeededRunWithTheSameScriptDrawsTheSameLastFrame) {
    TempFolder dir;
    auto script = dir.Path() / "flight.play";
    std::ofstream(script) << "frames 2\nclick OnPlayLevelsClick\nclick OnHelpOKClick\nclick Level1\nframes 2\n"
                             "press right\nframes 40\nlift\npress left\nframes 25\nlift\nframes 90\n";
    std::string shots[2];
    for (int run = 0; run < 2; ++run) {
        // Each run starts from a data folder of its own, so nothing the first run stored can
        // influence the second.
        auto data = dir.Path() / ("data" + std::to_string(run));
        auto shot = dir.Path() / ("shot" + std::to_string(run) + ".png");
        RunResult result = RunSkyrocket({"--headless", "--seed", "7", "--data-dir", data.string(), "--script",
                                         script.string(), "--screenshot", shot.string()},
                                        dir.Path() / "out");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        shots[run] = Bytes(shot);
        // Two missing or nearly empty screenshots would compare equal, so each must exceed 1000
        // bytes before the comparison means anything.
        ASSERT_GT(shots[run].size(), 1000u);
    }
    EXPECT_TRUE(shots[0] == shots[1]) << "two runs of one seed and one script drew different frames";
}

}  // namespace
