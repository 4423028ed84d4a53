// A real games server for the game's own tests: the built skyrocket-server on 127.0.0.1, on a
// SQLite file in a temporary folder or on a fresh database of the tests' PostgreSQL cluster; it
// can be stopped and started again on the same port, as a server that went away and came back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/games/games_client.h"
#include "server/support/postgres_cluster.h"
#include "server/support/server_process.h"

enum class ServerStore { Sqlite, Postgres };

inline std::string StoreName(const ::testing::TestParamInfo<ServerStore>& info) {
    return info.param == ServerStore::Sqlite ? "Sqlite" : "Postgres";
}

class GamesServer {
public:
    /// A server on a store of its own; args are added to --listen and --db.
    GamesServer(ServerStore store, std::filesystem::path folder, std::vector<std::string> args = {})
        : folder_(std::move(folder)), args_(std::move(args)) {
        if (store == ServerStore::Sqlite) {
            db_ = "sqlite:" + (folder_ / "server.db").string();
            return;
        }
        PostgresCluster& cluster = PostgresCluster::Shared();
        if (!cluster.Ok()) {
            problem_ = cluster.Problem();
            return;
        }
        const std::string database = cluster.NewDatabase();
        if (database.empty()) problem_ = "no database could be made";
        db_ = cluster.Uri(database);
    }
    ~GamesServer() {
        if (process_.Running()) process_.Terminate();
    }

    /// Starts the server: on a free port the first time, on the same port after a Stop.
    bool Start() {
        if (!problem_.empty()) return false;
        std::vector<std::string> args{"--db", db_};
        args.insert(args.end(), args_.begin(), args_.end());
        if (!process_.Start(args, folder_ / ("server" + std::to_string(starts_++) + ".log"), port_)) {
            problem_ = "the server did not start: " + process_.Log();
            return false;
        }
        port_ = process_.Port();
        return true;
    }
    /// SIGTERM; the exit code (0: a clean stop).
    std::optional<int> Stop() { return process_.Terminate(); }

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& Db() const { return db_; }
    const std::string& Problem() const { return problem_; }
    std::string Log() const { return process_.Log(); }

private:
    std::filesystem::path folder_;
    std::vector<std::string> args_;
    std::string db_;
    std::string problem_;
    ServerProcess process_;
    int port_ = 0;
    int starts_ = 0;
};

/// Pumps a client of the server, a millisecond apart, until done holds; false after 20 s.
inline bool PumpUntil(GamesClient& games, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        games.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
