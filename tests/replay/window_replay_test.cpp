// A marathon flown in a real window on a virtual screen, steered by real key events, and its replay:
// watched in the window from the result screen, flown headless and watched at 4x by `skyrocket
// replay`, each ending where the window's flight ended, to the bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "support/picture.h"
#include "support/run_binary.h"
#include "support/temp_folder.h"
#include "support/x_display.h"

namespace {

using xtest::Process;
using xtest::Slurp;
using xtest::WaitFor;

// A generous bound: the machine may be busy with other builds, and frames then take longer.
constexpr double kGameSeconds = 120;

// Fifteen open levels of stage 1, so that a marathon may be flown.
constexpr const char* kStageOne =
    R"({"id":1,"numberOfLevels":16,"maxLevelIndex":16,"starsCollected":0,"PREF_STAGE":"tq2_stage1","levels":{)"
    R"("1":{"id":1,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("2":{"id":2,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("3":{"id":3,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("4":{"id":4,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("5":{"id":5,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("6":{"id":6,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("7":{"id":7,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("8":{"id":8,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("9":{"id":9,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("10":{"id":10,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("11":{"id":11,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("12":{"id":12,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("13":{"id":13,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("14":{"id":14,"starsCollected":3,"attempts":1,"isLocked":false,"difficulty":0},)"
    R"("15":{"id":15,"starsCollected":0,"attempts":0,"isLocked":false,"difficulty":0},)"
    R"("16":{"id":16,"starsCollected":0,"attempts":0,"isLocked":true,"difficulty":0}}})";

/// The rest of the first log line that starts with `prefix`, or nothing.
std::optional<std::string> After(const std::string& log, const std::string& prefix) {
    const std::size_t at = log.find(prefix);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + prefix.size();
    return log.substr(from, log.find('\n', from) - from);
}

/// SDL loads the X11 libraries itself and lets them go, so in a window the leak check cannot be
/// told what to pass over; the address checks stay.
std::vector<std::string> WindowEnv(const xtest::XDisplay& display) {
    std::vector<std::string> env = display.Env();
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    return env;
}

TEST(WindowReplay, AFlightSteeredByKeysInAWindowReplaysToTheBitInTheWindowAndHeadless) {
    TempFolder folder;
    xtest::XDisplay display(1366, 768);
    ASSERT_TRUE(display.Ready()) << display.Trouble();
    const auto data = folder.Path() / "data", log = folder.Path() / "game.log",
               script = folder.Path() / "fly.play";
    std::ofstream(script) << "setting text tq2_stage1 " << kStageOne
                          << "\n"
                             "frames 2\n"
                             "click OnPlayMarathonClick\n"
                             "click OnStage1MarathonClicked\n"
                             "within 100 expect game MARATHON_OVER\n"
                             "within 5 expect panel MarathonPanel\n"
                             "click OnWatchClicked\n"
                             "expect panel MarathonPanel\n";
    Process game;
    ASSERT_TRUE(game.Start(
        {SKY_BINARY, "--data-dir", data.string(), "--script", script.string(), "--log", log.string()},
        WindowEnv(display), folder.Path() / "game.out", folder.Path() / "game.err"));
    const std::string window = display.GameWindow();
    ASSERT_FALSE(window.empty()) << Slurp(folder.Path() / "game.err");
    ASSERT_TRUE(display.Activate(window));

    // Weave left and right with the arrow keys until the rocket meets an obstacle.
    const auto crashed = [&] { return After(Slurp(log), "[info] Flight recorded: ").has_value(); };
    for (int turn = 0; turn < 60 && !crashed(); ++turn) {
        const std::string key = turn % 2 == 0 ? "Left" : "Right";
        display.Tool({"xdotool", "keydown", key});
        WaitFor(crashed, turn % 3 == 0 ? 0.9 : 0.5);
        display.Tool({"xdotool", "keyup", key});
    }
    const std::optional<int> code = game.Wait(kGameSeconds);
    ASSERT_TRUE(code) << "the game did not end: " << Slurp(folder.Path() / "game.err");
    EXPECT_EQ(*code, 0) << Slurp(folder.Path() / "game.err");

    const std::string text = Slurp(log);
    const std::optional<std::string> recorded = After(text, "[info] Flight recorded: ");
    ASSERT_TRUE(recorded) << text;
    ASSERT_EQ(recorded->rfind("crashed ", 0), 0u) << *recorded;
    EXPECT_EQ(After(text, "[info] Watched the flight: "), recorded) << text;

    const auto replay = data / "replays" / "marathon-1-EASY-best.skyreplay";
    const ReplayRead read = ReadReplayFile(replay);
    ASSERT_TRUE(read.replay) << read.message;
    bool left = false, right = false;
    for (const Replay::TouchRun& run : read.replay->touches)
        for (const Replay::Notice& notice : run.notices) {
            left = left || notice.zone == Replay::Zone::Left;
            right = right || notice.zone == Replay::Zone::Right;
        }
    EXPECT_TRUE(left && right) << "the keys did not reach the rocket";
    const RunResult headless =
        RunSkyrocket({"replay", replay.string(), "--headless"}, folder.Path() / "headless");
    EXPECT_EQ(headless.exitCode, 0) << headless.err;
    EXPECT_EQ(headless.out, *recorded + "\n");

    // Watched by the command in a window of its own, four times as fast; it ends by itself.
    Process viewer;
    ASSERT_TRUE(viewer.Start({SKY_BINARY, "replay", replay.string(), "--speed", "4"}, WindowEnv(display),
                             folder.Path() / "viewer.out", folder.Path() / "viewer.err"));
    const std::optional<int> viewed = viewer.Wait(kGameSeconds);
    ASSERT_TRUE(viewed) << "the viewer did not end: " << Slurp(folder.Path() / "viewer.err");
    EXPECT_EQ(*viewed, 0) << Slurp(folder.Path() / "viewer.err");
    EXPECT_EQ(Slurp(folder.Path() / "viewer.out"), *recorded + "\n");
}

TEST(WindowReplay, TheReplayCommandsWindowIsPlacedOnTheScreenAsTheGamesIs) {
    TempFolder folder;
    const auto data = folder.Path() / "data";
    const RunResult won = RunSkyrocket({"--headless", "--seed", "1", "--data-dir", data.string(), "--script",
                                        std::string(SKY_CONTENT_DIR) + "/../tests/scripts/first_win.play"},
                                       folder.Path() / "won");
    ASSERT_EQ(won.exitCode, 0) << won.err;
    const auto replay = data / "replays" / "level-01-EASY-best.skyreplay";

    // A laptop's screen, too short for the old fixed 540 x 960 window.
    xtest::XDisplay display(1366, 768);
    ASSERT_TRUE(display.Ready()) << display.Trouble();
    Process viewer;
    ASSERT_TRUE(viewer.Start({SKY_BINARY, "replay", replay.string()}, WindowEnv(display),
                             folder.Path() / "viewer.out", folder.Path() / "viewer.err"));
    const std::string window = display.GameWindow();
    ASSERT_FALSE(window.empty()) << Slurp(folder.Path() / "viewer.err");
    // Its frame, title bar and all, lies on the screen once the window manager has framed it.
    xtest::Geometry g;
    const bool onScreen = WaitFor(
        [&] {
            g = display.GeometryOf(window);
            return g.top > 0 && g.y - g.top >= 0 && g.x - g.left >= 0 && g.y + g.height + g.bottom <= 768 &&
                   g.x + g.width + g.right <= 1366;
        },
        20);
    EXPECT_TRUE(onScreen) << "window at " << g.x << "," << g.y << " " << g.width << "x" << g.height
                          << ", frame top " << g.top;
    EXPECT_GT(g.height, 600) << "as large as fits, as the game's window";
    EXPECT_NEAR(g.width * 16.0 / 9.0, g.height, 3.0) << g.width << "x" << g.height;

    // The shot of the screen, for the eyes, beside the other screenshots in the build folder.
    const auto shots = std::filesystem::path(SKY_BINARY).parent_path() / "screenshots";
    std::filesystem::create_directories(shots);
    // Once the flight is drawn in it: a busy machine may show the window before its first frame.
    const auto shot = shots / "replay-window-1366x768.png";
    WaitFor(
        [&] {
            display.Tool({"import", "-window", "root", shot.string()}, 20);
            const Picture picture = LoadPicture(shot);
            return picture.width == 1366 &&
                   picture.Count(g.x, g.y, g.x + g.width, g.y + g.height,
                                 [](Pixel p) { return p.r + p.g + p.b > 60; }) > g.width * g.height / 4;
        },
        30);
    display.Close(window);
    const std::optional<int> closed = viewer.Wait(kGameSeconds);
    ASSERT_TRUE(closed) << "the viewer did not end: " << Slurp(folder.Path() / "viewer.err");
    EXPECT_EQ(*closed, 0) << Slurp(folder.Path() / "viewer.err");
}

}  // namespace
