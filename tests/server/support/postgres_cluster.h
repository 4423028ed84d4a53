// A throwaway PostgreSQL cluster for tests and benchmarks: initdb in a temporary folder,
// the server listening only on a Unix socket in that folder, stopped and removed at the end.
// PostgreSQL refuses to run as root, so as root it runs as the `postgres` user.
#pragma once

#include <libpq-fe.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "child_process.h"

class PostgresCluster {
public:
    /// Starts a cluster; Ok() tells whether it came up, Problem() why not. fsync: whether
    /// commits reach the disk (a benchmark's cluster) or only the page cache (a test's).
    explicit PostgresCluster(bool fsync = false) {
        const std::string user = geteuid() == 0 ? "postgres" : "";
        std::string pattern = (std::filesystem::temp_directory_path() / "skyrocket-pg-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            problem_ = "cannot make a temporary folder";
            return;
        }
        folder_ = pattern;
        if (!user.empty()) {
            const passwd* account = getpwnam(user.c_str());
            if (!account || chown(folder_.c_str(), account->pw_uid, account->pw_gid) != 0) {
                problem_ = "there is no postgres user to run PostgreSQL as";
                return;
            }
        }
        const std::string bin = SKY_PG_BINDIR;
        const std::string data = (folder_ / "data").string();
        {
            ChildProcess initdb;
            ChildOptions options{user, (folder_ / "initdb.log").string(), (folder_ / "initdb.log").string()};
            if (!initdb.Start({bin + "/initdb", "-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8",
                               "--locale=C", "--no-sync", "--no-instructions"},
                              options) ||
                initdb.Wait(std::chrono::seconds(60)) != 0) {
                problem_ = "initdb failed: " + ReadWholeFile(folder_ / "initdb.log");
                return;
            }
        }
        std::vector<std::string> args{bin + "/postgres", "-D", data, "-k", folder_.string(),
                                      "-c", "listen_addresses=", "-c", "max_connections=200"};
        // A test's cluster is small and need not survive a power cut; the machine is shared.
        if (!fsync)
            for (const char* setting : {"fsync=off", "synchronous_commit=off", "full_page_writes=off", "shared_buffers=16MB"})
                args.insert(args.end(), {"-c", setting});
        // SIGQUIT: an immediate shutdown that still takes the shared memory down.
        ChildOptions options{user, (folder_ / "postgres.log").string(), (folder_ / "postgres.log").string(), SIGQUIT};
        if (!server_.Start(args, options)) {
            problem_ = "cannot start postgres";
            return;
        }
        const std::string probe = Uri("postgres");
        for (int i = 0; i < 1500 && PQping(probe.c_str()) != PQPING_OK; ++i) {
            if (server_.Wait(std::chrono::milliseconds(10))) {
                problem_ = "postgres stopped: " + ReadWholeFile(folder_ / "postgres.log");
                return;
            }
        }
        if (PQping(probe.c_str()) != PQPING_OK) {
            problem_ = "postgres did not come up in 15 s: " + ReadWholeFile(folder_ / "postgres.log");
            return;
        }
        ok_ = true;
    }

    ~PostgresCluster() {
        // SIGINT: a fast shutdown, which ends the connections and exits once the data is safe.
        if (server_.Running() && !server_.Stop(SIGINT, std::chrono::seconds(10))) server_.Stop(SIGKILL, std::chrono::seconds(5));
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    /// The cluster shared by the tests of this process, started on first use.
    static PostgresCluster& Shared() {
        static PostgresCluster cluster;
        return cluster;
    }

    bool Ok() const { return ok_; }
    const std::string& Problem() const { return problem_; }

    /// A libpq URI for the database, over the Unix socket.
    std::string Uri(const std::string& database) const {
        return "postgresql:///" + database + "?host=" + folder_.string() + "&user=postgres";
    }

    /// Creates a fresh, empty database and returns its name.
    std::string NewDatabase() {
        static std::atomic<int> counter{0};
        const std::string name = "skyrocket_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        PGconn* conn = PQconnectdb(Uri("postgres").c_str());
        PGresult* result = PQexec(conn, ("CREATE DATABASE " + name).c_str());
        const bool created = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        PQfinish(conn);
        return created ? name : std::string();
    }

private:
    std::filesystem::path folder_;
    ChildProcess server_;
    bool ok_ = false;
    std::string problem_;
};
