// A virtual X display of a test's own (Xvfb) with a small window manager (openbox), the game's
// window on it, and the X tools (xdotool, xwininfo, xprop, wmctrl) that drive and measure it.
// Every process it starts is ended by its id, and every wait is bounded in time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace xtest {

using Clock = std::chrono::steady_clock;

/// Runs until the predicate holds or the seconds are up, looking every 50 ms; whether it held.
inline bool WaitFor(const std::function<bool()>& done, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

inline std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A child process started without a shell; killed by its id if it still runs when this goes.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { Kill(); }

    /// Starts argv[0] (a path, or a name looked up on the PATH) with extra environment entries
    /// ("NAME=value", overriding the test's own), its output into `out` and `err`. `keepFd`, when
    /// not -1, is handed to the child as its descriptor 3.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
               const std::filesystem::path& out, const std::filesystem::path& err, int keepFd = -1) {
        std::vector<std::string> env = extraEnv;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            bool overridden = false;
            for (const std::string& x : extraEnv) overridden = overridden || x.rfind(name + "=", 0) == 0;
            if (!overridden) env.push_back(entry);
        }
        std::vector<char*> envp, args;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> copy = argv;
        for (auto& a : copy) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
        const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
        return pid_ > 0;
    }

    bool Running() {
        if (pid_ <= 0) return false;
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == 0) return true;
        if (done == pid_) code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return false;
    }

    /// Waits for the process to end by itself; its exit code, or nothing if it still ran.
    std::optional<int> Wait(double seconds) {
        if (!WaitFor([this] { return !Running(); }, seconds)) return std::nullopt;
        return code_;
    }

    /// Ends the process: SIGTERM, then SIGKILL if it is still there a moment later.
    void Kill() {
        if (!Running()) return;
        kill(pid_, SIGTERM);
        if (!Wait(3)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    int Code() const { return code_; }

private:
    pid_t pid_ = -1;
    int code_ = -1;
};

/// Where a window lies and how large it is drawn, and the frame the window manager put round it.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;  ///< the drawn area, in screen pixels
    int left = 0, right = 0, top = 0, bottom = 0;  ///< the frame's borders
};

/// A screen of its own: Xvfb on a free display number, openbox on it, and the tools run against it.
class XDisplay {
public:
    XDisplay(int width, int height) : width_(width), height_(height) {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // Xvfb picks a free display itself and writes its number on descriptor 3.
        xvfb_.Start({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {},
                    folder_.Path() / "xvfb.out", folder_.Path() / "xvfb.err", fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto until = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < until && number.find('\n') == std::string::npos) {
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[32];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) return;
        display_ = ":" + number.substr(0, number.find('\n'));
        wm_.Start({"openbox", "--sm-disable"}, Env(), folder_.Path() / "wm.out", folder_.Path() / "wm.err");
        // The window manager is up once it has named itself on the root window.
        ready_ = WaitFor([this] { return Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                                         std::string::npos; },
                         15);
    }

    bool Ready() const { return ready_; }
    const std::string& Name() const { return display_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    /// What went wrong in starting the display, for a failure message.
    std::string Trouble() const {
        return "display " + display_ + ": " + Slurp(folder_.Path() / "xvfb.err") + Slurp(folder_.Path() / "wm.err");
    }

    /// The environment a program on this display needs.
    std::vector<std::string> Env() const { return {"DISPLAY=" + display_}; }

    /// Runs an X tool on this display to its end (at most `seconds`) and gives what it printed.
    std::string Tool(const std::vector<std::string>& argv, double seconds = 10) const {
        const std::filesystem::path out = folder_.Path() / "tool.out", err = folder_.Path() / "tool.err";
        Process tool;
        if (!tool.Start(argv, Env(), out, err)) return {};
        if (!tool.Wait(seconds)) tool.Kill();
        return Slurp(out);
    }

    /// The id of the game's shown window, once there is one (at most `seconds`).
    std::string GameWindow(double seconds = 30) const {
        std::string id;
        WaitFor(
            [&] {
                const std::string found = Tool({"xdotool", "search", "--onlyvisible", "--name", "^Skyrocket$"}, 5);
                id = found.substr(0, found.find('\n'));
                return !id.empty();
            },
            seconds);
        return id;
    }

    /// Where the window is drawn and its frame's borders (zero until the window manager tells them).
    Geometry GeometryOf(const std::string& window) const {
        Geometry g;
        const std::string info = Tool({"xwininfo", "-id", window});
        auto field = [&info](const std::string& name) {
            const std::size_t at = info.find(name);
            return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + name.size());
        };
        g.x = field("Absolute upper-left X:");
        g.y = field("Absolute upper-left Y:");
        g.width = field("Width:");
        g.height = field("Height:");
        const std::string extents = Tool({"xprop", "-id", window, "_NET_FRAME_EXTENTS"});
        if (const std::size_t eq = extents.find('='); eq != std::string::npos)
            std::sscanf(extents.c_str() + eq + 1, " %d, %d, %d, %d", &g.left, &g.right, &g.top, &g.bottom);
        return g;
    }

    /// Gives the window the keyboard, as a click on it would; whether the window manager did.
    bool Activate(const std::string& window) const {
        Tool({"xdotool", "windowactivate", "--sync", window}, 10);
        return WaitFor([&] { return Tool({"xdotool", "getactivewindow"}).rfind(window, 0) == 0; }, 10);
    }

    /// Asks the window manager to close the window, as its close button does.
    void Close(const std::string& window) const { Tool({"wmctrl", "-i", "-c", window}); }

private:
    TempFolder folder_;
    int width_, height_;
    Process xvfb_;
    std::string display_;
    Process wm_;
    bool ready_ = false;
};

}  // namespace xtest
