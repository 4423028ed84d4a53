// skyrocket-server: opens the store, brings its schema up to date, serves until SIGTERM or
// SIGINT, drains (/readyz failing for --drain-seconds while everything else is served), and
// lets every request it has taken finish before it exits.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string_view>
#include <thread>

#include "server/api/api.h"
#include "server/base/server_log.h"
#include "server/check/flight_checker.h"
#include "server/check/game_score_check.h"
#include "server/core/core.h"
#include "server/core/core_flights.h"
#include "server/http/http_server.h"
#include "server/server_options.h"
#include "server/store/schema.h"
#include "server/store/sql_storage.h"

namespace {

std::unique_ptr<SqlEngine> OpenEngine(const ServerOptions& options) {
    if (options.database.starts_with("sqlite:"))
        return OpenSqlite(options.database.substr(7), options.databaseConnections);
    return OpenPostgres(options.database, options.databaseConnections);
}

/// Where the store is, for the log: the SQLite file, but nothing of a PostgreSQL URI, which
/// may carry a password.
std::string StoreForLog(const ServerOptions& options) {
    return options.database.starts_with("sqlite:") ? options.database : "postgresql";
}

/// The score check the options ask for; `flights` keeps the replay flights it needs. Called
/// before the request threads and the listening socket exist: the workers take nothing of them.
std::unique_ptr<ScoreCheck> MakeScoreCheck(const ServerOptions& options, Storage& storage,
                                           std::unique_ptr<FlightChecker>& flights) {
    if (!options.scoreCheck) {
        ServerLog::Info("scores are ranked unchecked (--score-check off)");
        return std::make_unique<AcceptEveryScore>();
    }
    FlightCheckerOptions flying;
    flying.workers = options.checkWorkers;
    flying.workerProgram = "/proc/self/exe";  // this very program, even once a newer one is installed
    // A waiting flight holds a request thread: a few per checker keep a burst of clients served
    // (a check takes milliseconds) without letting checks take the threads over.
    flying.maxWaiting = 8 * std::max(1, options.checkWorkers);
    flights = std::make_unique<FlightChecker>(flying);
    ServerLog::Info(options.checkWorkers > 0
                        ? "replays are flown by " + std::to_string(options.checkWorkers) + " worker processes"
                        : std::string("replays are flown in the server process, one at a time"));
    return std::make_unique<GameScoreCheck>(
        storage, *flights, ScoreCheckLimits{options.checkMinutes, options.checkRate, options.checkBurst},
        SystemNowUs);
}

}  // namespace

int main(int argc, char** argv) {
    // The server starts copies of itself to fly replays (flight_checker.h); not for people to type.
    if (argc == 2 && std::string_view(argv[1]) == "--replay-worker") return RunReplayWorker();

    auto parsed = ParseServerOptions(argc, argv);
    if (auto* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    const ServerOptions& options = std::get<ServerOptions>(parsed);

    // The stop signals go to one thread that waits for them; every other thread, the
    // library's included, is started with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a client gone mid-answer is the write's error, not the process's end

    try {
        auto storage = std::make_unique<SqlStorage>(OpenEngine(options));
        const int before = MigrateSchema(storage->Engine(), SystemNowUs());
        if (before != LatestSchemaVersion())
            ServerLog::Info("schema brought from version " + std::to_string(before) + " to " +
                            std::to_string(LatestSchemaVersion()));

        std::unique_ptr<FlightChecker> flights;
        const std::unique_ptr<ScoreCheck> scoreCheck = MakeScoreCheck(options, *storage, flights);
        Core core{*storage,
                  Catalog::Game(),
                  *scoreCheck,
                  SystemNowUs,
                  {std::chrono::seconds(options.sessionLifetimeS), std::chrono::seconds(600)}};
        RateLimiter limiter(options.playerRate, options.playerBurst, SystemNowUs);
        MemoryBuckets doorBuckets(SystemNowUs);
        DoorLimits door(options.door, doorBuckets);
        Readiness readiness(*storage, SystemNowUs);
        Metrics metrics;
        const std::unique_ptr<FlightStore> ghostFlights = MakeSqlFlights(storage->Engine());
        core.ghostFlights = ghostFlights.get();
        ApiContext api{core, limiter, metrics, door, readiness, options.metricsFrom};
        Router router(api);
        HttpServer server(router, options.tls, options.transport);
        const int port = server.Bind(options.host, options.port);

        std::atomic<bool> served{false};
        std::thread stopper([&] {
            const timespec poll{0, 100'000'000};
            while (!served.load()) {
                const int received = sigtimedwait(&stopSignals, nullptr, &poll);
                if (received != SIGTERM && received != SIGINT) continue;
                const char* name = received == SIGTERM ? "SIGTERM" : "SIGINT";
                // A balancer that checks /readyz sends no more, while what it already sends
                // is still served; then the listener closes.
                readiness.Drain();
                if (options.drainSeconds > 0) {
                    ServerLog::Info(std::string(name) + ": draining for " +
                                    std::to_string(options.drainSeconds) + " s");
                    const auto until =
                        std::chrono::steady_clock::now() + std::chrono::seconds(options.drainSeconds);
                    const timespec step{0, 50'000'000};
                    while (std::chrono::steady_clock::now() < until) {
                        const int again = sigtimedwait(&stopSignals, nullptr, &step);
                        if (again == SIGTERM || again == SIGINT) break;  // asked twice: stop now
                    }
                }
                ServerLog::Info(std::string(name) + ": finishing the requests in flight");
                server.Stop();
                return;
            }
        });

        const bool ipv6 = options.host.find(':') != std::string::npos;
        std::printf("listening on %s%s%s:%d\n", ipv6 ? "[" : "", options.host.c_str(), ipv6 ? "]" : "", port);
        std::fflush(stdout);
        ServerLog::Info(std::string("serving ") + (options.tls ? "https" : "http") + " on port " +
                        std::to_string(port) + ", store " + StoreForLog(options));
        server.Serve();
        served.store(true);
        stopper.join();
        ServerLog::Info("stopped");
        return 0;
    } catch (const std::exception& failure) {
        ServerLog::Error(failure.what());
        return 1;
    }
}
