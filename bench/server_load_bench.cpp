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
#include <httplib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <fstream>
#include <random>
#include <thread>

#include "bare_sqlite.h"
#include "server/core/secrets.h"
#include "server/http/http_server.h"
#include "server/support/api_client.h"
#include "server/support/postgres_cluster.h"
#include "server/support/raw_connection.h"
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

/// A top-10 answer as the server gives it.
std::string BareTop() {
    std::string top = R"({"entries":[)";
    for (int rank = 1; rank <= 10; ++rank)
        top +=
            std::string(rank > 1 ? "," : "") + R"({"rank":)" + std::to_string(rank) +
            R"(,"playerId":"0123456789abcdef0123456789abcdef","name":"Pilot-4821","score":99999,"hasReplay":false,"verified":false})";
    return top + "]}";
}

/// The reference: the same routes answered from memory, on the server's own transport (its IO
/// threads, worker pool and limits, as skyrocket-server sets them by default).
class BareHandler final : public RequestHandler {
public:
    BareHandler() : server_(*this, std::nullopt, TransportOptions{}) {
        top_ = BareTop();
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

/// The transport the server had before, for the figure of what the event-driven one costs: the
/// same bare routes on cpp-httplib, a thread per kept-alive connection (128), as it was set up.
class ThreadPerConnectionHandler {
public:
    ThreadPerConnectionHandler() {
        server_.new_task_queue = [] { return new httplib::ThreadPool(128); };
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(1000);
        server_.set_keep_alive_timeout(2);
        const std::string top = BareTop();
        server_.Post(
            R"(/v1/leaderboards/([^/]+)/scores)", [](const httplib::Request&, httplib::Response& response) {
                response.set_content(R"({"best":99999,"rank":1,"verified":false})", "application/json");
            });
        server_.Get(R"(/v1/leaderboards/([^/]+)/top)",
                    [top](const httplib::Request&, httplib::Response& response) {
                        response.set_content(top, "application/json");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        serving_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~ThreadPerConnectionHandler() {
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server_.stop();
        serving_.join();
    }
    int Port() const { return port_; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread serving_;
};

/// Starts the server on the database with a player a client, each with a saved game that opens
/// every level; false (the bench skipped) when it does not start.
bool StartLoadServer(benchmark::State& state, const std::string& db, const std::filesystem::path& folder,
                     ServerProcess& server, std::vector<TestPlayer>& players) {
    // The per-player rate and the door's limits are not what these benches measure.
    std::vector<std::string> args{"--db", db, "--player-rate", "1000000", "--player-burst", "1000000"};
    for (const std::string& arg : LooseDoorLimits()) args.push_back(arg);
    if (!server.Start(args, folder / "server.log")) {
        state.SkipWithError(("the server did not start: " + server.Log()).c_str());
        return false;
    }
    ApiClient setup(server.Port());
    for (int c = 0; c < state.range(0); ++c) {
        players.push_back(setup.NewPlayer("Load " + std::to_string(c)));
        setup.Send("PUT", "/v1/saved-games/dizodaruzide",
                   Json{{"data", kEveryLevelOpen}, {"description", "Saved Game"}, {"playedTimeMs", 1}},
                   players.back().token, {{"If-Match", "0"}});
    }
    return true;
}

/// The games server on the database against the bare handler, turn about.
void CompareWithBare(benchmark::State& state, const std::string& db, const std::filesystem::path& folder) {
    ServerProcess server;
    std::vector<TestPlayer> players;
    if (!StartLoadServer(state, db, folder, server, players)) return;
    const std::vector<TestPlayer> anyone(players.size(), TestPlayer{"", "", "token"});
    const bool better = state.range(1) != 0;
    BareHandler bare;
    ThreadPerConnectionHandler threaded;
    for (auto _ : state) {
        std::vector<Load> serverTurns, bareTurns, threadedTurns;
        std::vector<std::int64_t> serverClimbed(players.size(), 0), bareClimbed(players.size(), 0);
        for (int turn = 0; turn < kTurns; ++turn) {
            bareTurns.push_back(RunLoad(bare.Port(), anyone, better, bareClimbed));
            serverTurns.push_back(RunLoad(server.Port(), players, better, serverClimbed));
            threadedTurns.push_back(RunLoad(threaded.Port(), anyone, better, bareClimbed));
        }
        const Figures served(serverTurns), reference(bareTurns), threadPerConnection(threadedTurns);
        state.counters["threaded_bare_req/s"] = threadPerConnection.requestsPerSecond;
        state.counters["threaded_bare_p99_ms"] = threadPerConnection.p99Ms;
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

/// The server's resident memory now, in MB.
double ResidentMb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

/// The bench's own descriptors: as many as the hard limit allows, for thousands of sockets.
void RaiseOwnDescriptors() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

/// Connections held open against the server from many loopback addresses, 50 an address
/// (127.0.0.2 on), half idle and half sending a header a byte every two seconds; one the server
/// closes (its deadline, a limit) is opened again, as an attacker would.
class HeldConnections {
public:
    HeldConnections(int port, int count) : port_(port), connections_(static_cast<std::size_t>(count)) {
        for (std::size_t i = 0; i < connections_.size(); ++i) Open(i);
        thread_ = std::thread([this] { Hold(); });
    }
    ~HeldConnections() {
        stop_ = true;
        thread_.join();
    }
    int Open() const { return open_.load(); }
    std::int64_t Reopened() const { return reopened_.load(); }

private:
    std::string From(std::size_t i) const {
        const std::size_t address = 2 + i / 50;  // 127.0.0.2 .. 127.0.x.y
        return "127.0." + std::to_string(address / 250) + "." + std::to_string(2 + address % 250);
    }
    void Open(std::size_t i) {
        if (connections_[i].Open(port_, From(i))) ++open_;
    }
    void Hold() {
        const std::string header = "GET /v1/catalog HTTP/1.1\r\nHost: x\r\nX-Slow: ";
        std::vector<std::size_t> sent(connections_.size(), 0);
        for (int round = 0; !stop_; ++round) {
            for (std::size_t i = 0; i < connections_.size() && !stop_; ++i) {
                RawConnection& c = connections_[i];
                const bool slow = i % 2 == 1;
                bool alive = !c.ClosedWithin(std::chrono::milliseconds(0));
                if (alive && slow && round % 10 == 0)
                    alive = c.Send(std::string(1, sent[i] < header.size() ? header[sent[i]] : 'a'));
                if (slow && alive) ++sent[i];
                if (!alive) {
                    --open_;
                    sent[i] = 0;
                    Open(i);
                    ++reopened_;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    const int port_;
    std::vector<RawConnection> connections_;
    std::atomic<int> open_{0};
    std::atomic<std::int64_t> reopened_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

/// 64 normal clients running the usual mix while 10,000 connections are held idle or slow,
/// against the same mix on the same server without them, turn about.
void BM_ServerHeldConnections(benchmark::State& state) {
    RaiseOwnDescriptors();
    BenchFolder folder;
    ServerProcess server;
    std::vector<TestPlayer> players;
    if (!StartLoadServer(state, "sqlite:" + (folder.Path() / "server.db").string(), folder.Path(), server,
                         players))
        return;
    const double idleMb = ResidentMb(server.Process().Pid());
    for (auto _ : state) {
        std::vector<Load> bare, held;
        std::vector<std::int64_t> climbed(players.size(), 0);
        double heldMb = 0;
        int open = 0;
        std::int64_t reopened = 0;
        for (int turn = 0; turn < kTurns; ++turn) {
            bare.push_back(RunLoad(server.Port(), players, false, climbed));
            HeldConnections holding(server.Port(), static_cast<int>(state.range(1)));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            held.push_back(RunLoad(server.Port(), players, false, climbed));
            heldMb = std::max(heldMb, ResidentMb(server.Process().Pid()));
            open = holding.Open();
            reopened += holding.Reopened();
        }
        const Figures with(held), without(bare);
        state.SetIterationTime(std::chrono::duration<double>(kMeasure * kTurns * 2).count());
        state.counters["req/s"] = with.requestsPerSecond;
        state.counters["p99_ms"] = with.p99Ms;
        state.counters["free_req/s"] = without.requestsPerSecond;
        state.counters["free_p99_ms"] = without.p99Ms;
        state.counters["vs_free"] = with.requestsPerSecond / without.requestsPerSecond;
        state.counters["held"] = open;
        state.counters["reopened"] = static_cast<double>(reopened);
        state.counters["rss_mb"] = heldMb;
        state.counters["rss_mb_before"] = idleMb;
        state.counters["failures"] = static_cast<double>(with.failures + without.failures);
    }
    server.Terminate();
}
BENCHMARK(BM_ServerHeldConnections)
    ->ArgNames({"clients", "held"})
    ->Args({64, 10000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// The attacks one machine can make on the door, each against a fresh server on SQLite with its
/// default limits while one normal client (127.0.0.1) reads the top and submits scores: how many
/// were tried, refused and let in, the normal client's p99, and the server's memory after.
void BM_ServerAttack(benchmark::State& state) {
    RaiseOwnDescriptors();
    BenchFolder folder;
    ServerProcess server;
    if (!server.Start({"--db", "sqlite:" + (folder.Path() / "server.db").string()},
                      folder.Path() / "server.log")) {
        state.SkipWithError(("the server did not start: " + server.Log()).c_str());
        return;
    }
    ApiClient setup(server.Port());
    const TestPlayer normal = setup.NewPlayer("Normal");
    const TestPlayer victim = setup.NewPlayer("Victim");
    std::atomic<bool> stop{false};
    std::vector<float> latencies;
    std::thread normalClient([&] {
        ApiClient api(server.Port());
        for (std::int64_t i = 0; !stop; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (i % 2 == 0)
                api.Send("POST", kBoard + "/scores", Json{{"score", 1 + i % 100}}, normal.token);
            else
                api.Get(kBoard + "/top?limit=10");
            latencies.push_back(
                std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::atomic<std::int64_t> tried{0}, refused{0}, letIn{0};
    const auto parallel = [](int n, const std::function<void(int)>& one) {
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i) threads.emplace_back(one, i);
        for (auto& thread : threads) thread.join();
    };
    const auto until = [](std::chrono::seconds s) { return std::chrono::steady_clock::now() + s; };
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0:  // 130 connections sending a header a byte every 3 s
                parallel(130, [&](int i) {
                    RawConnection c;
                    ++tried;
                    if (!c.Open(server.Port(), "127.0.0." + std::to_string(2 + i / 65))) {
                        ++refused;
                        return;
                    }
                    const std::string header =
                        "GET /v1/catalog HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(20, 'a');
                    for (std::size_t b = 0; b < header.size() && !c.Closed(); ++b)
                        if (!c.Send(header.substr(b, 1)) || c.ClosedWithin(std::chrono::seconds(3))) break;
                    (c.Closed() ? refused : letIn)++;
                });
                break;
            case 1: {  // 3,000 idle connections while 16 threads connect and close
                std::vector<RawConnection> idle(3000);
                for (std::size_t i = 0; i < idle.size(); ++i) {
                    ++tried;
                    if (!idle[i].Open(server.Port(), "127.0.1." + std::to_string(2 + i / 50))) ++refused;
                }
                const auto end = until(std::chrono::seconds(8));
                parallel(16, [&](int i) {
                    while (std::chrono::steady_clock::now() < end) {
                        RawConnection c;
                        ++tried;
                        if (!c.Open(server.Port(), "127.0.2." + std::to_string(2 + i)) ||
                            c.ClosedWithin(std::chrono::milliseconds(20)))
                            ++refused;
                        else
                            ++letIn;
                    }
                });
                for (auto& c : idle) (c.ClosedWithin(std::chrono::milliseconds(0)) ? refused : letIn)++;
                break;
            }
            case 2:  // 24 requests with a header of a megabyte, no token
                parallel(24, [&](int i) {
                    RawConnection c;
                    ++tried;
                    c.Open(server.Port(), "127.0.3." + std::to_string(2 + i));
                    c.Send(GetRequest(kBoard + "/top", "X-Big: " + std::string(1 << 20, 'a') + "\r\n"));
                    (c.Status(std::chrono::seconds(10)) == 200 ? letIn : refused)++;
                });
                break;
            case 3: {  // 30 session opens a second naming the victim, wrong secrets, for 10 s
                ApiClient attacker(server.Port(), "127.0.4.2");
                std::int64_t ownOk = 0, own = 0, beats = 0;
                for (const auto end = until(std::chrono::seconds(10));
                     std::chrono::steady_clock::now() < end;) {
                    for (int k = 0; k < 3; ++k) {
                        ++tried;
                        const int status = attacker
                                               .Send("POST", "/v1/sessions",
                                                     Json{{"playerId", victim.id}, {"secret", NewSecret()}})
                                               .status;
                        (status == 200 ? letIn : refused)++;
                    }
                    if (++beats % 10 == 0) {  // the owner opens a session a second, far more than a game does
                        ++own;
                        ownOk += !setup.OpenSession(victim.id, victim.secret).empty();
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                state.counters["victim_ok"] = static_cast<double>(ownOk) / static_cast<double>(own);
                break;
            }
            case 4:  // link-code guesses for 10 s, 8 threads from one address
            case 5:  // player creation for 15 s, 8 threads from one address
                parallel(8, [&](int) {
                    ApiClient flood(server.Port(), state.range(0) == 4 ? "127.0.5.2" : "127.0.6.2");
                    const auto end = until(std::chrono::seconds(state.range(0) == 4 ? 10 : 15));
                    while (std::chrono::steady_clock::now() < end) {
                        ++tried;
                        const auto answer =
                            state.range(0) == 4
                                ? flood.Send("POST", "/v1/link", Json{{"code", NewLinkCode()}})
                                : flood.Send("POST", "/v1/players", Json{{"name", "Flood"}});
                        (answer.status == 429 ? refused : letIn)++;
                    }
                });
                break;
        }
    }
    stop = true;
    normalClient.join();
    std::sort(latencies.begin(), latencies.end());
    state.SetIterationTime(1);
    state.counters["tried"] = static_cast<double>(tried.load());
    state.counters["refused"] = static_cast<double>(refused.load());
    state.counters["let_in"] = static_cast<double>(letIn.load());
    state.counters["normal_p99_ms"] = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
    state.counters["rss_mb_after"] = ResidentMb(server.Process().Pid());
    server.Terminate();
}
BENCHMARK(BM_ServerAttack)
    ->ArgName("attack")
    ->DenseRange(0, 5)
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
