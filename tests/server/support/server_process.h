// The built skyrocket-server as a child process on 127.0.0.1, on a port it picks itself.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

/// The options that lift the limits on the calls anyone may make, for suites and benches that
/// make many players from one address and are not about those limits.
inline std::vector<std::string> LooseDoorLimits() {
    std::vector<std::string> args;
    for (const char* kind :
         {"players", "players-all", "link", "link-all", "sessions", "sessions-all", "wrong-secrets"}) {
        args.push_back("--limit");
        args.push_back(std::string(kind) + "=1000000000,1000000000");
    }
    return args;
}

class ServerProcess {
public:
    /// Starts the server with --listen 127.0.0.1:PORT (0: a port it picks) and the arguments, its
    /// log in logFile, and waits for the line that tells its port. False (with the log in Problem)
    /// when it fails.
    bool Start(const std::vector<std::string>& args, const std::filesystem::path& logFile, int port = 0) {
        log_ = logFile;
        std::vector<std::string> argv{SKY_SERVER_BINARY, "--listen", "127.0.0.1:" + std::to_string(port)};
        argv.insert(argv.end(), args.begin(), args.end());
        process_ = std::make_unique<ChildProcess>();
        if (!process_->Start(argv, {"", "", logFile.string()})) return false;
        auto line = process_->ReadLine(std::chrono::seconds(20));
        const std::string prefix = "listening on 127.0.0.1:";
        if (!line || !line->starts_with(prefix)) return false;
        port_ = std::stoi(line->substr(prefix.size()));
        return true;
    }

    int Port() const { return port_; }
    bool Running() const { return process_ && process_->Running(); }
    ChildProcess& Process() { return *process_; }

    /// SIGTERM, then the exit code once it has stopped (nullopt: still running after 20 s).
    std::optional<int> Terminate() {
        if (!Running()) return std::nullopt;
        return process_->Stop(SIGTERM, std::chrono::seconds(20));
    }

    /// What the server has logged so far.
    std::string Log() const { return ReadWholeFile(log_); }

private:
    std::unique_ptr<ChildProcess> process_;
    std::filesystem::path log_;
    int port_ = 0;
};
