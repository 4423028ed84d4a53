// The game in a real window on a virtual X display, drawn by its GL renderer (a screenshot draws with
// SDL's software renderer instead): pictures made after the first frame are drawn as pictures.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/picture.h"
#include "support/run_binary.h"

namespace {

/// A child process that runs until it is ended with this object.
class Child {
public:
    Child(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The given variables, then the rest of this process's.
        std::vector<std::string> vars(env);
        for (char** e = environ; *e; ++e) {
            const std::string_view var(*e);
            const bool given = std::any_of(env.begin(), env.end(), [&](const std::string& g) {
                return var.substr(0, var.find('=') + 1) == std::string_view(g).substr(0, g.find('=') + 1);
            });
            if (!given) vars.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (std::string& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

/// Runs a tool against the display to its end (each is quick by itself); its exit code and output.
RunResult RunOn(const std::string& display, std::vector<std::string> args, const std::filesystem::path& scratch) {
    const auto out = scratch / "tool.txt";
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars{"DISPLAY=" + display};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("DISPLAY=", 0) != 0) vars.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    RunResult result;
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(out);
    result.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

/// A virtual X display of its own, on a free number; ends with the object.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "720x1280x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        for (int i = 0; pid_ > 0 && i < 100 && number.find('\n') == std::string::npos; ++i) {
            if (poll(&wait, 1, 100) <= 0) continue;
            char c[16];
            const ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = 0;
    std::string name_;
};

TEST(WindowDraw, PicturesMadeAfterTheFirstFrameAreDrawnAsPictures) {
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "no virtual X display (Xvfb) here";
    TempFolder dir;
    // Under AddressSanitizer: the GL driver, loaded and let go at run time, leaves allocations that
    // LeakSanitizer can no longer tell apart; the game's own are checked by the headless tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    Child game({SKY_BINARY, "--data-dir", (dir.Path() / "data").string(), "--frames", "1800"},
               {"DISPLAY=" + display.Name(), "SDL_AUDIODRIVER=dummy",
                "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0"});
    ASSERT_TRUE(game.Started());
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = RunOn(display.Name(), {"xdotool", "search", "--onlyvisible", "--name", "Skyrocket"}, dir.Path()).out;
    }
    ASSERT_FALSE(window.empty()) << "no game window showed";
    window = window.substr(0, window.find('\n'));
    // PLAY LEVELS, half way across and a third of the way down: the help screen shows a picture
    // (its tip) and texts in sizes the main menu had not drawn. A busy machine may drop a click
    // sent while the window is still coming up, so the click is sent again until the help
    // screen's gold title shows, for a few seconds at most.
    const std::string geometry = RunOn(display.Name(), {"xdotool", "getwindowgeometry", window}, dir.Path()).out;
    int w = 0, h = 0;
    const auto size = geometry.find("Geometry: ");
    ASSERT_NE(size, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + size + 10, "%dx%d", &w, &h), 2) << geometry;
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
            RunOn(display.Name(),
                  {"xdotool", "mousemove", "--window", window, std::to_string(w / 2),
                   std::to_string(h * 428 / 1280), "click", "1"},
                  dir.Path());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (RunOn(display.Name(), {"import", "-window", window, shot.string()}, dir.Path()).exitCode != 0) continue;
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
