// The screenshot of a won level, drawn with the effects and without: the explosion and the
// fireworks show through the win screen only with them.
#include <gtest/gtest.h>

#include <string>

#include "support/picture.h"
#include "support/run_binary.h"

namespace {

/// A spark's colour: bright and far from grey (the win screen's texts are white, its backdrop dark).
bool Sparkling(Pixel p) {
    const int high = std::max({p.r, p.g, p.b}), low = std::min({p.r, p.g, p.b});
    return high > 110 && high - low > 60;
}

TEST(WonScreenshot, ShowsTheExplosionAndTheFireworksThatTheFrameWithoutEffectsHides) {
    TempFolder dir;
    const std::string script = std::string(SKY_CONTENT_DIR) + "/../tests/scripts/won_fireworks.play";
    Picture shots[2];
    for (int effects = 0; effects < 2; ++effects) {
        const auto data = dir.Path() / ("data" + std::to_string(effects));
        const auto shot = dir.Path() / ("won" + std::to_string(effects) + ".png");
        std::vector<std::string> args{"--headless", "--seed", "1", "--data-dir", data.string(), "--script", script,
                                      "--screenshot", shot.string()};
        if (effects == 0) args.push_back("--no-effects");
        const RunResult run = RunSkyrocket(args, dir.Path() / "out");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        shots[effects] = LoadPicture(shot);
        ASSERT_EQ(shots[effects].width, 720);
    }
    const Picture& off = shots[0];
    const Picture& on = shots[1];
    EXPECT_NE(on.rgba, off.rgba);

    // Beside the win screen's texts and stars (x 0 to 110 and 610 to 720) and between its stars and
    // its buttons, where no widget is drawn: sparks in many colours with the effects, next to none
    // through the panel without them.
    const auto sparks = [](const Picture& shot) {
        return shot.Count(0, 150, 110, 1150, Sparkling) + shot.Count(610, 150, 720, 1150, Sparkling) +
               shot.Count(110, 660, 610, 790, Sparkling);
    };
    EXPECT_GT(sparks(on), 800);
    EXPECT_LT(sparks(off), sparks(on) / 20);
    // Around the explosion's heart (where the rocket was, the middle of the view) with the effects.
    EXPECT_GT(on.Count(110, 560, 610, 660, Sparkling), 100);
}

}  // namespace
