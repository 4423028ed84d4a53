// The game in a real window, on a virtual screen of its own with a window manager, driven by real
// key and mouse events: where the window opens, fullscreen and the place remembered across
// launches, the menus played with keys alone, and steering with the mouse beside the column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "build_settings.h"
#include "support/run_binary.h"
#include "support/temp_folder.h"
#include "support/x_display.h"

namespace {

using xtest::Geometry;
using xtest::Process;
using xtest::WaitFor;
using xtest::XDisplay;

// A generous bound: the machine may be busy with other builds, and frames then take longer.
constexpr double kGameSeconds = 90;

/// A data folder and runs of the game on one display.
class WindowTest : public ::testing::Test {
protected:
    void Open(int width, int height) {
        display.emplace(width, height);
        ASSERT_TRUE(display->Ready()) << display->Trouble();
    }
    std::string Data() const { return (folder.Path() / "data").string(); }

    /// Starts the game in a window with these options; the id of its window once shown.
    std::string Launch(const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv{SKY_BINARY, "--data-dir", Data()};
        argv.insert(argv.end(), options.begin(), options.end());
        std::vector<std::string> env = display->Env();
        // SDL loads the X11 libraries itself and lets them go when video stops, and what they keep
        // is then left without a name that a leak check could be told to pass over: in a window the
        // address checks stay, the leak check does not.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
        game.emplace();
        EXPECT_TRUE(game->Start(argv, env, folder.Path() / "game.out", folder.Path() / "game.err"));
        const std::string window = display->GameWindow();
        EXPECT_FALSE(window.empty()) << Output();
        return window;
    }
    /// Starts the game playing the script; the id of its window once shown.
    std::string LaunchScript(const std::string& text, std::vector<std::string> options = {}) {
        const auto file = folder.Path() / "test.play";
        std::ofstream(file) << text;
        options.insert(options.end(), {"--script", file.string()});
        return Launch(options);
    }
    /// The game's exit code once it has ended by itself.
    std::optional<int> Finished() { return game->Wait(kGameSeconds); }
    std::string Output() const { return xtest::Slurp(folder.Path() / "game.err"); }

    /// Closes the window as a player would and waits for the game to end; whether it did, cleanly.
    bool CloseAndWait(const std::string& window) {
        display->Close(window);
        const std::optional<int> code = game->Wait(30);
        return code && *code == 0;
    }
    /// The window's geometry once the window manager has framed it.
    Geometry Framed(const std::string& window) {
        Geometry g;
        WaitFor(
            [&] {
                g = display->GeometryOf(window);
                return g.top > 0;
            },
            15);
        return g;
    }
    /// Waits until the window is drawn at this size; its geometry then (or as it last was).
    Geometry SizedTo(const std::string& window, int width, int height) {
        Geometry g;
        WaitFor(
            [&] {
                g = display->GeometryOf(window);
                return g.width == width && g.height == height;
            },
            15);
        return g;
    }
    std::string Setting(const std::string& key) {
        RunResult r = RunSkyrocket({"settings", "get", key, "--data-dir", Data()}, folder.Path() / "cli");
        return r.exitCode == 0 ? r.out.substr(0, r.out.find('\n')) : "absent";
    }
    void Set(const std::string& key, int value) {
        RunResult r = RunSkyrocket({"settings", "set", key, std::to_string(value), "--int", "--data-dir", Data()},
                                   folder.Path() / "cli");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    std::string Tool(const std::vector<std::string>& argv) { return display->Tool(argv); }

    TempFolder folder;
    std::optional<XDisplay> display;  // last but one: the game goes first, then the display
    std::optional<Process> game;
};

struct ScreenCase {
    const char* name;
    int width, height;
    int minWidth, minHeight;  // the window is larger than this
};

class WindowOnScreenTest : public WindowTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(WindowOnScreenTest, OpensWhollyOnTheScreenAtTheLargestNineBySixteenThatFits) {
    const ScreenCase& c = GetParam();
    Open(c.width, c.height);
    const std::string window = Launch();
    ASSERT_FALSE(window.empty());
    const Geometry g = Framed(window);
    ASSERT_GT(g.top, 0) << "the window manager framed the window";
    EXPECT_GE(g.x - g.left, 0);
    EXPECT_GE(g.y - g.top, 0);
    EXPECT_LE(g.x + g.width + g.right, c.width);
    EXPECT_LE(g.y + g.height + g.bottom, c.height);
    EXPECT_EQ(g.width * 16, g.height * 9) << g.width << " x " << g.height;
    EXPECT_GT(g.width, c.minWidth);
    EXPECT_GT(g.height, c.minHeight);
    EXPECT_TRUE(CloseAndWait(window)) << Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowOnScreenTest,
                         ::testing::Values(ScreenCase{"Laptop1366x768", 1366, 768, 359, 639},
                                           ScreenCase{"Desktop1920x1080", 1920, 1080, 540, 960}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

TEST_F(WindowTest, F11FillsTheScreenAndARelaunchComesBackFullscreen) {
    Open(1366, 768);
    std::string window = Launch();
    ASSERT_FALSE(window.empty());
    const Geometry windowed = Framed(window);
    ASSERT_TRUE(display->Activate(window));
    Tool({"xdotool", "key", "F11"});
    Geometry g = SizedTo(window, 1366, 768);
    EXPECT_EQ(g.width, 1366);
    EXPECT_EQ(g.height, 768);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    ASSERT_TRUE(CloseAndWait(window)) << Output();
    EXPECT_EQ(Setting("window.fullscreen"), "1");

    window = Launch();
    ASSERT_FALSE(window.empty());
    g = SizedTo(window, 1366, 768);
    EXPECT_EQ(g.width, 1366);
    EXPECT_EQ(g.height, 768);
    // Alt+Enter leaves fullscreen for the window it was.
    ASSERT_TRUE(display->Activate(window));
    Tool({"xdotool", "key", "alt+Return"});
    g = SizedTo(window, windowed.width, windowed.height);
    EXPECT_EQ(g.width, windowed.width);
    EXPECT_EQ(g.height, windowed.height);
    EXPECT_TRUE(CloseAndWait(window)) << Output();
    EXPECT_EQ(Setting("window.fullscreen"), "0");
}

TEST_F(WindowTest, AResizedWindowIsRestoredAtItsSizeAndPlace) {
    Open(1366, 768);
    std::string window = Launch();
    ASSERT_FALSE(window.empty());
    Framed(window);
    Tool({"xdotool", "windowsize", window, "600", "700"});
    const Geometry resized = SizedTo(window, 600, 700);
    ASSERT_EQ(resized.width, 600);
    ASSERT_TRUE(CloseAndWait(window)) << Output();
    EXPECT_EQ(Setting("window.width"), "600");

    window = Launch();
    ASSERT_FALSE(window.empty());
    const Geometry again = SizedTo(window, 600, 700);
    EXPECT_EQ(again.width, 600);
    EXPECT_EQ(again.height, 700);
    // Where it was, not moved down by its title bar's height at each launch.
    EXPECT_EQ(again.x, resized.x);
    EXPECT_EQ(again.y, resized.y);
    EXPECT_TRUE(CloseAndWait(window)) << Output();
}

TEST_F(WindowTest, KeysAloneStartLevelOneAndTheHeldArrowSteers) {
    Open(1366, 768);
    const std::string window = LaunchScript(
        "within 60 expect game STARTGAME\n"
        "within 20 expect steer right\n");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(display->Activate(window));
    // PLAY LEVELS; on the help screen down past the difficulty and the tip to OK; level 1.
    Tool({"xdotool", "key", "--delay", "150", "Return", "Down", "Down", "Return", "Return"});
    Tool({"xdotool", "keydown", "Right"});
    const std::optional<int> code = Finished();
    Tool({"xdotool", "keyup", "Right"});
    ASSERT_TRUE(code) << "the script did not end: " << Output();
    EXPECT_EQ(*code, 0) << Output();
}

TEST_F(WindowTest, EscapeWithTheMarathonNoticeOpenClosesItAndTheGameGoesOn) {
    Open(1366, 768);
    // If Escape quit, the wait ends with the game; if it left the notice open, the Return after
    // it would only press the notice's OK, and the help screen would never show.
    const std::string window = LaunchScript("within 60 expect panel HelpPanel\n");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(display->Activate(window));
    // MARATHON (too few levels open: the notice), Escape, then up to PLAY LEVELS and press it.
    Tool({"xdotool", "key", "--delay", "150", "Down", "Return", "Escape", "Up", "Return"});
    const std::optional<int> code = Finished();
    ASSERT_TRUE(code) << "the script did not end: " << Output();
    EXPECT_EQ(*code, 0) << Output();
}

TEST_F(WindowTest, AMouseHeldFarRightOfAWideWindowSteersRight) {
    Open(1366, 768);
    for (auto [key, value] : {std::pair{"window.x", 20}, {"window.y", 10}, {"window.width", 1280}, {"window.height", 720}})
        Set(key, value);
    const auto log = folder.Path() / "game.log";
    const std::string window = LaunchScript(
        "click OnPlayLevelsClick\nclick OnHelpOKClick\nclick Level1\n"
        "within 20 expect steer right\n",
        {"--log", log.string()});
    ASSERT_FALSE(window.empty());
    const Geometry g = SizedTo(window, 1280, 720);
    ASSERT_EQ(g.width, 1280);
    // A click in the first moments of a new window can be lost on its way (the player's hand is
    // slower): the press waits for the level to be chosen.
    ASSERT_TRUE(WaitFor([&] { return xtest::Slurp(log).find("[info] CurrentLevel: 1") != std::string::npos; }, 60))
        << Output();
    // x = 1200 lies far right of the 405-pixel column in the window's middle.
    Tool({"xdotool", "mousemove", "--window", window, "1200", "400", "mousedown", "1"});
    const std::optional<int> code = Finished();
    Tool({"xdotool", "mouseup", "1"});
    ASSERT_TRUE(code) << "the script did not end: " << Output();
    EXPECT_EQ(*code, 0) << Output();
}

}  // namespace

namespace {

TEST_F(WindowTest, ANameTypedIntoTheSettingsFieldIsTakenAndItsKeysStayOutOfTheGame) {
    Open(1366, 768);
    const auto log = folder.Path() / "game.log";
    // Backspace is the back button anywhere else: were it let through, the settings would close.
    const std::string window = LaunchScript(
        "click OnSettingsPanelClicked\n"
        "within 60 expect label PlayerNameField Local player\n"
        "within 60 expect label PlayerNameField Ada\n"
        "expect panel SettingsPanel\n"
        "within 20 expect log Player name set\n",
        {"--log", log.string()});
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(display->Activate(window));
    // The script shows the settings in its first frames; the keys come well after.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The focus walks down past the difficulty and the three switches to the field; Return starts
    // the edit, twelve backspaces take "Local player" away, and Return keeps the typed name.
    std::vector<std::string> keys{"xdotool", "key", "--delay", "120", "Down", "Down", "Down", "Down", "Return"};
    for (int i = 0; i < 12; ++i) keys.push_back("BackSpace");
    Tool(keys);
    Tool({"xdotool", "type", "--delay", "120", "Ada"});
    Tool({"xdotool", "key", "Return"});
    const std::optional<int> code = Finished();
    ASSERT_TRUE(code) << "the script did not end: " << Output();
    EXPECT_EQ(*code, 0) << Output();
}

TEST_F(WindowTest, RateUsOpensTheSoftwareCentresPageWhereTheDesktopHasOneElseSaysThereIsNone) {
    Open(1366, 768);
    // The desktop's own tools, stood in for on the PATH: which program answers which links, and
    // the opener that writes down what it was asked to open.
    const auto bin = folder.Path() / "bin";
    std::filesystem::create_directories(bin);
    const auto opened = folder.Path() / "opened.txt";
    std::ofstream(bin / "xdg-mime") << "#!/bin/sh\n"
                                       "[ \"$3\" = x-scheme-handler/appstream ] && [ -f \"" +
                                           (folder.Path() / "centre").string() + "\" ] && echo software.desktop\n"
                                                                                 "exit 0\n";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> \"" + opened.string() + "\"\n";
    std::filesystem::permissions(bin / "xdg-mime", std::filesystem::perms::owner_all);
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    struct Case {
        const char* what;
        bool centre;
        std::string script;
    } cases[] = {
        {"a software centre", true, "wait 1.5\nclick OnRateUsClicked\nwait 1\n"},
        {"none", false,
         "wait 1.5\nclick OnRateUsClicked\nexpect label noticeLabel No software centre here to rate the game in\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(opened);
        if (c.centre)
            std::ofstream(folder.Path() / "centre") << "yes";
        else
            std::filesystem::remove(folder.Path() / "centre");
        const auto file = folder.Path() / "rate.play";
        std::ofstream(file) << c.script;
        std::vector<std::string> env = display->Env();
        env.push_back("PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
        game.emplace();
        ASSERT_TRUE(game->Start({SKY_BINARY, "--data-dir", Data(), "--script", file.string()}, env,
                                folder.Path() / "game.out", folder.Path() / "game.err"));
        const std::optional<int> code = Finished();
        ASSERT_TRUE(code) << "the script did not end: " << Output();
        EXPECT_EQ(*code, 0) << Output();
        WaitFor([&] { return !c.centre || std::filesystem::exists(opened); }, 10);
        if (c.centre) {
            EXPECT_EQ(xtest::Slurp(opened), std::string("appstream://") + BuildSettings::kAppStreamId + "\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(opened)) << "a link nothing answers is not opened";
        }
    }
}

}  // namespace
