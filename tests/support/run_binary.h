// Runs the game's own binary as a child process (no shell) and keeps what it printed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// Starts the skyrocket binary with the arguments, without waiting; its outputs go to files in
/// `scratch`. The process number, or -1.
inline pid_t StartSkyrocket(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
    std::filesystem::create_directories(scratch);
    auto outFile = scratch / "stdout.txt", errFile = scratch / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all{SKY_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, SKY_BINARY, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}

/// Waits for a started binary to end and collects what it printed.
inline RunResult FinishSkyrocket(pid_t pid, const std::filesystem::path& scratch) {
    RunResult result;
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    result.out = slurp(scratch / "stdout.txt");
    result.err = slurp(scratch / "stderr.txt");
    return result;
}

/// Runs the skyrocket binary with the arguments; outputs go through files in `scratch`.
inline RunResult RunSkyrocket(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
    return FinishSkyrocket(StartSkyrocket(args, scratch), scratch);
}
