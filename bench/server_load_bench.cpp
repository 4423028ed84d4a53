// The games server under load on loopback: N clients, each a player on a kept-alive
// connection, submitting progress scores and reading the top 10 in turn, against the server on
// SQLite and on PostgreSQL, beside a bare handler that answers the same requests from memory on
// the same transport (HttpServer, Boost.Beast). The server and the bare handler take turns,
// a second each, three times, so that both see the same machine (it is shared, and its load
// moves); each figure is the median of its turns' requests a second, and the 99th percentile
// of all their latencies. vs_bare is the server's requests a second over the bare handler's.
// better:0 submits random scores, so that after the first few most do not beat the player's
// best, as in play; better:1 makes every one a new best, so that every submission writes (and is
// first held to the player's saved game, which opens every level). Marathon heights, which are
// flown again from their replays, have their own bench (score_check_bench.cpp).
// Also: how long the server takes from launch to listening.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <random>
#include <thread>

#include "bare_sqlite.h"
#include "server/http/http_server.h"
#include "server/support/api_client.h"
#include "server/support/postgres_cluster.h"
#include "server/support/server_process.h"

namespace {

constexpr auto kMeasure = std::chrono::seconds(1);  // per turn, after a warm-up
constexpr int kTurns = 3;
constexpr int kWarmUpRequests = 50;               // per client
constexpr std::int64_t kMaxRequests = 2'000'000;  // per client: a bound the time runs out before
const std::string kBoard = "/v1/leaderboards/CgkI0000000000000J";
// The game's saved game with every level open: any progress score on the board is plausible.
const std::string kEveryLevelOpen =
    "eyJsZXZlbHNVbmxvY2tlZCI6MTYsImxldmVsczJVbmxvY2tlZCI6MTYsImxldmVsczNVbmxvY2tlZCI6MTZ9";

/// One turn of load: its rate, and every request's latency.
struct Load {
    double requestsPerSecond = 0;
    std::vector<float> latenciesMs;
    std::int64_t failures = 0;
};

/// Runs the clients against the port: a warm-up, then kMeasure of timed requests. `better`:
/// each score beats the last, `climbed` holding each client's last from turn to turn.
Load RunLoad(int port, const std::vector<TestPlayer>& players, bool better,
             std::vector<std::int64_t>& climbed) {
    const int clients = static_cast<int>(players.size());
    std::vector<std::vector<float>> latencies(clients);
    std::vector<std::int64_t> failures(clients, 0);
    std::barrier ready(clients + 1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            ApiClient api(port);
            std::mt19937 random(c);
            std::uniform_int_distribution<int> height(0, 100000);
            const auto one = [&](std::int64_t i) {
                const std::int64_t score = better ? ++climbed[c] : height(random);
                if (i % 2 == 0)
                    return api.Send("POST", kBoard + "/scores", Json{{"score", score}}, players[c].token);
                return api.Get(kBoard + "/top?limit=10");
            };
            for (int i = 0; i < kWarmUpRequests; ++i) one(i);
            latencies[c].reserve(1 << 16);
            ready.arrive_and_wait();
            for (std::int64_t i = 0; i < kMaxRequests && !stop.load(std::memory_order_relaxed); ++i) {
                const auto start = std::chrono::steady_clock::now();
                const ApiResponse answer = one(i);
                latencies[c].push_back(
                    std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
                if (answer.status != 200) ++failures[c];
            }
        });
    }
    ready.arrive_and_wait();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kMeasure);
    stop = true;
    for (auto& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Load load;
    for (int c = 0; c < clients; ++c) {
        load.latenciesMs.insert(load.latenciesMs.end(), latencies[c].begin(), latencies[c].end());
        load.failures += failures[c];
    }
    load.requestsPerSecond = static_cast<double>(load.latenciesMs.size()) / seconds;
    return load;
}

/// Turns' figures: the median rate, and the quantiles of all their latencies.
struct Figures {
    double requestsPerSecond = 0, p50Ms = 0, p99Ms = 0;
    std::int64_t failures = 0;

    explicit Figures(const std::vector<Load>& turns) {
        std::vector<double> rates;
        std::vector<float> all;
        for (const Load& turn : turns) {
            rates.push_back(turn.requestsPerSecond);
            all.insert(all.end(), turn.latenciesMs.begin(), turn.latenciesMs.end());
            failures += turn.failures;
        }
        if (all.empty()) return;
        std::sort(rates.begin(), rates.end());
        requestsPerSecond = rates[rates.size() / 2];
        const auto at = [&](double q) {
            auto nth = all.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(all.size() - 1));
            std::nth_element(all.begin(), nth, all.end());
            return static_cast<double>(*nth);
        };
        p50Ms = at(0.50);
        p99Ms = at(0.99);
    }
};

/// The reference: the same routes answered from memory, on the server's own transport (its IO
/// threads, worker pool and limits, as skyrocket-server sets them by default).
class BareHandler final : public RequestHandler {
public:
    BareHandler() : server_(*this, std::nullopt, TransportOptions{}) {
        top_ = R"({"entries":[)";
        for (int rank = 1; rank <= 10; ++rank)
            top_ +=
                std::string(rank > 1 ? "," : "") + R"({"rank":)" + std::to_string(rank) +
                R"(,"playerId":"0123456789abcdef0123456789abcdef","name":"Pilot-4821","score":99999,"hasReplay":false,"verified":false})";
        top_ += "]}";
        port_ = server_.Bind("127.0.0.1", 0);
        serving_ = std::thread([this] { server_.Serve(); });
    }
    ~BareHandler() override {
        server_.Stop();
        serving_.join();
    }
    int Port() const { return port_; }

    std::size_t BodyLimit(const Request&) const override { return 4096; }
    Reply Handle(Request& request) override {
        if (request.method == "POST")
            return Reply::Text(R"({"best":99999,"rank":1,"verified":false})", "application/json");
        return Reply::Text(top_, "application/json");
    }

private:
    std::string top_;
    HttpServer server_;
    int port_ = 0;
    std::thread serving_;
};

/// The games server on the database against the bare handler, turn about.
void CompareWithBare(benchmark::State& state, const std::string& db, const std::filesystem::path& folder) {
    ServerProcess server;
    // The per-player rate is the game's business, not this bench's: set far above the load.
    std::vector<std::string> args{"--db", db, "--player-rate", "1000000", "--player-burst", "1000000"};
    for (const std::string& arg : LooseDoorLimits()) args.push_back(arg);
    if (!server.Start(args, folder / "server.log")) {
        state.SkipWithError(("the server did not start: " + server.Log()).c_str());
        return;
    }
    std::vector<TestPlayer> players;
    {
        ApiClient setup(server.Port());
        for (int c = 0; c < state.range(0); ++c) {
            players.push_back(setup.NewPlayer("Load " + std::to_string(c)));
            setup.Send("PUT", "/v1/saved-games/dizodaruzide",
                       Json{{"data", kEveryLevelOpen}, {"description", "Saved Game"}, {"playedTimeMs", 1}},
                       players.back().token, {{"If-Match", "0"}});
        }
    }
    const std::vector<TestPlayer> anyone(players.size(), TestPlayer{"", "", "token"});
    const bool better = state.range(1) != 0;
    BareHandler bare;
    for (auto _ : state) {
        std::vector<Load> serverTurns, bareTurns;
        std::vector<std::int64_t> serverClimbed(players.size(), 0), bareClimbed(players.size(), 0);
        for (int turn = 0; turn < kTurns; ++turn) {
            bareTurns.push_back(RunLoad(bare.Port(), anyone, better, bareClimbed));
            serverTurns.push_back(RunLoad(server.Port(), players, better, serverClimbed));
        }
        const Figures served(serverTurns), reference(bareTurns);
        state.SetIterationTime(std::chrono::duration<double>(kMeasure * kTurns).count());
        state.counters["req/s"] = served.requestsPerSecond;
        state.counters["p50_ms"] = served.p50Ms;
        state.counters["p99_ms"] = served.p99Ms;
        state.counters["failures"] = static_cast<double>(served.failures + reference.failures);
        state.counters["bare_req/s"] = reference.requestsPerSecond;
        state.counters["bare_p99_ms"] = reference.p99Ms;
        state.counters["vs_bare"] = served.requestsPerSecond / reference.requestsPerSecond;
    }
    server.Terminate();
}

void BM_ServerLoad_Sqlite(benchmark::State& state) {
    BenchFolder folder;
    CompareWithBare(state, "sqlite:" + (folder.Path() / "server.db").string(), folder.Path());
}
BENCHMARK(BM_ServerLoad_Sqlite)
    ->ArgNames({"clients", "better"})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ServerLoad_Postgres(benchmark::State& state) {
    PostgresCluster cluster(/*fsync=*/true);
    if (!cluster.Ok()) {
        state.SkipWithError(cluster.Problem().c_str());
        return;
    }
    BenchFolder folder;
    CompareWithBare(state, cluster.Uri(cluster.NewDatabase()), folder.Path());
}
BENCHMARK(BM_ServerLoad_Postgres)
    ->ArgNames({"clients", "better"})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// From launch to the "listening on" line, on a fresh SQLite file: the schema made each time.
void BM_ServerStart(benchmark::State& state) {
    for (auto _ : state) {
        BenchFolder folder;
        ServerProcess server;
        const auto start = std::chrono::steady_clock::now();
        if (!server.Start({"--db", "sqlite:" + (folder.Path() / "server.db").string()},
                          folder.Path() / "server.log")) {
            state.SkipWithError("the server did not start");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        server.Terminate();
    }
}
BENCHMARK(BM_ServerStart)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
