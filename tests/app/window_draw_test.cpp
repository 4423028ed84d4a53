// The game in a real window on a virtual X display, drawn by its GL renderer (a screenshot draws with
// SDL's software renderer instead): pictures made after the first frame are drawn as pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/picture.h"
#include "support/temp_folder.h"
#include "support/x_display.h"

namespace {

using xtest::Process;
using xtest::XDisplay;

TEST(WindowDraw, PicturesMadeAfterTheFirstFrameAreDrawnAsPictures) {
    XDisplay display(720, 1280);
    if (!display.Ready()) GTEST_SKIP() << "no virtual X display here: " << display.Trouble();
    TempFolder dir;
    // Under AddressSanitizer: the GL driver, loaded and let go at run time, leaves allocations that
    // LeakSanitizer can no longer tell apart; the game's own are checked by the headless tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> env = display.Env();
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0");
    Process game;
    ASSERT_TRUE(game.Start({SKY_BINARY, "--data-dir", (dir.Path() / "data").string(), "--frames", "1800"}, env,
                           dir.Path() / "game.out", dir.Path() / "game.err"));
    std::string window = display.GameWindow();
    ASSERT_FALSE(window.empty()) << "no game window showed";

    // PLAY LEVELS, half way across and a third of the way down: the help screen shows a picture
    // (its tip) and texts in sizes the main menu had not drawn. A busy machine may drop a click
    // sent while the window is still coming up, so the click is sent again until the help
    // screen's gold title shows, for a few seconds at most.
    const xtest::Geometry geometry = display.GeometryOf(window);
    const int w = geometry.width, h = geometry.height;
    ASSERT_GT(w, 0);
    const auto shot = dir.Path() / "window.png";
    Picture picture;
    auto y = [&](int canvasY) { return picture.height * canvasY / 1280; };
    auto x = [&](int canvasX) { return picture.width * canvasX / 720; };
    auto goldTitle = [&] {
        return picture.Count(0, y(120), picture.width, y(260),
                             [](Pixel p) { return p.r > 200 && p.g > 150 && p.b < 140; });
    };
    for (int attempt = 0; attempt < 12; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        if (attempt == 0 || goldTitle() <= 200)
            display.Tool({"xdotool", "mousemove", "--window", window, std::to_string(w / 2),
                          std::to_string(h * 428 / 1280), "click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::filesystem::remove(shot);
        display.Tool({"import", "-window", window, shot.string()});
        if (!std::filesystem::exists(shot)) continue;
        picture = LoadPicture(shot);
        if (picture.width > 100 && goldTitle() > 200) break;
    }
    ASSERT_GT(picture.width, 100);

    // The title's letters are gold, and the tip is its picture: GL drawing a picture without its
    // texture paints its whole rectangle white.
    EXPECT_GT(goldTitle(), 200) << "no gold title";
    const int tip = (x(540) - x(180)) * (y(770) - y(700));
    EXPECT_LT(picture.Count(x(180), y(700), x(540), y(770), [](Pixel p) { return p.Sum() > 3 * 240; }), tip / 4)
        << "the tip is a white block";
}

}  // namespace
