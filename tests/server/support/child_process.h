// Starting a program as a child of the test (no shell), optionally as another user, tied to
// the test's life: the child is sent SIGKILL (or the given signal) should the test die first.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

/// Everything in the file; empty when it cannot be read (what a child wrote, mostly).
inline std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ChildOptions {
    std::string runAs;            // a user name; empty: this process's user
    std::string stdoutFile;       // empty: stdout goes to a pipe, read with ReadLine
    std::string stderrFile;       // empty: /dev/null
    int deathSignal = SIGKILL;    // what the child gets when the test process goes
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    /// Starts argv[0] with the arguments; false when it cannot be started.
    bool Start(const std::vector<std::string>& argv, const ChildOptions& options = {}) {
        uid_t uid = 0;
        gid_t gid = 0;
        if (!options.runAs.empty()) {
            const passwd* user = getpwnam(options.runAs.c_str());
            if (!user) return false;
            uid = user->pw_uid;
            gid = user->pw_gid;
        }
        int pipeFds[2] = {-1, -1};
        if (options.stdoutFile.empty() && pipe2(pipeFds, O_CLOEXEC) != 0) return false;
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            // Only async-signal-safe calls from here to exec: the test may have threads.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            int out = pipeFds[1];
            if (!options.stdoutFile.empty()) out = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(options.stderrFile.empty() ? "/dev/null" : options.stderrFile.c_str(),
                                 O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
            if (!options.runAs.empty() && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
                _exit(127);
            // After setuid, which clears it; and the parent may already be gone.
            prctl(PR_SET_PDEATHSIG, options.deathSignal);
            if (getppid() != parent) _exit(127);
            execv(args[0], args.data());
            _exit(127);
        }
        if (pipeFds[1] >= 0) close(pipeFds[1]);
        out_ = pipeFds[0];
        return true;
    }

    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0; }

    /// The next line the child writes on stdout, waiting at most `timeout`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (out_ < 0 || left.count() <= 0) return std::nullopt;
            pollfd readable{out_, POLLIN, 0};
            if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[512];
            const ssize_t got = read(out_, chunk, sizeof chunk);
            if (got <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    /// Sends the signal and waits for the child to end, at most `timeout`; its exit code
    /// (128 + signal when a signal ended it), or nullopt when it is still running.
    std::optional<int> Stop(int signal, std::chrono::milliseconds timeout) {
        if (pid_ <= 0) return std::nullopt;
        kill(pid_, signal);
        return Wait(timeout);
    }

    /// Waits for the child to end on its own, at most `timeout`.
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};
