// Score submissions with the score check on, against the same submissions with it off, in the
// same run: 8 clients on loopback, each submitting real 60-second marathons the pilot flew (one
// new best a player, so that every checked submission is flown again), against a server that
// flies the replays in N worker processes (workers:0 in its own process, one at a time) and a
// server started with --score-check off, taking turns three times. subs/s is the median turn's
// submissions answered 200 a second, vs_unchecked its share of the unchecked server's; p50 and
// p99 are a submission's latency; top_p99_ms is that of top-10 reads sent by one more client
// meanwhile, which no check should hold up; failures counts answers other than 200.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <thread>

#include "bare_sqlite.h"
#include "server/base/base64.h"
#include "server/support/api_client.h"
#include "server/support/marathon_flights.h"
#include "server/support/server_process.h"

namespace {

constexpr int kClients = 8;
constexpr int kSubmissionsPerClient = 12;  // each by a player of its own
constexpr int kTurns = 3;
constexpr int kFlights = 4;
constexpr int kFlightSeconds = 60;
const std::string kBoard = "/v1/leaderboards/CgkI0000000000000K";  // marathons of stage 1 at NORMAL

/// Marathons of stage 1 at NORMAL, a minute each, in their file form with their heights.
struct Flight {
    std::int64_t height = 0;
    std::string replay;  // base64, as a client sends it
};

const std::vector<Flight>& Flights() {
    static const std::vector<Flight> flights = [] {
        std::vector<Flight> recorded;
        for (int seed = 1; seed <= kFlights; ++seed) {
            auto flight = RecordMarathon({.stage = 1,
                                          .normal = true,
                                          .seed = static_cast<std::uint64_t>(seed),
                                          .seconds = kFlightSeconds});
            if (!flight) continue;
            const std::string bytes = WriteReplay(*flight);
            recorded.push_back({flight->ending.height, EncodeBase64(Bytes(bytes.begin(), bytes.end()))});
        }
        return recorded;
    }();
    return flights;
}

float Quantile(std::vector<float> values, double q) {
    if (values.empty()) return 0;
    auto nth = values.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

/// One turn: every client's submissions, each by a new player, and top reads beside them.
struct Turn {
    double submissionsPerSecond = 0;
    std::vector<float> submitMs, topMs;
    int failures = 0;
};

Turn RunTurn(int port) {
    // The players first, outside the timing.
    std::vector<std::vector<TestPlayer>> players(kClients);
    {
        ApiClient setup(port);
        for (int c = 0; c < kClients; ++c)
            for (int i = 0; i < kSubmissionsPerClient; ++i) players[c].push_back(setup.NewPlayer("Bench"));
    }
    const std::vector<Flight>& flights = Flights();
    std::vector<std::vector<float>> latencies(kClients);
    std::vector<int> failures(kClients, 0);
    std::barrier ready(kClients + 2);
    std::atomic<bool> submitting{true};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            ApiClient api(port);
            ready.arrive_and_wait();
            for (int i = 0; i < kSubmissionsPerClient; ++i) {
                const Flight& flight = flights[static_cast<std::size_t>(c + i) % flights.size()];
                const auto start = std::chrono::steady_clock::now();
                const ApiResponse answer =
                    api.Send("POST", kBoard + "/scores",
                             Json{{"score", flight.height}, {"replay", flight.replay}}, players[c][i].token);
                latencies[c].push_back(
                    std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
                if (answer.status != 200) ++failures[c];
            }
        });
    }
    Turn turn;
    std::thread reader([&] {
        ApiClient api(port);
        ready.arrive_and_wait();
        for (int i = 0; i < 100000 && submitting.load(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (api.Get(kBoard + "/top?limit=10").status != 200) ++turn.failures;
            turn.topMs.push_back(
                std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    });
    ready.arrive_and_wait();
    const auto start = std::chrono::steady_clock::now();
    for (auto& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    submitting = false;
    reader.join();
    for (int c = 0; c < kClients; ++c) {
        turn.submitMs.insert(turn.submitMs.end(), latencies[c].begin(), latencies[c].end());
        turn.failures += failures[c];
    }
    // Only submissions answered 200 count: a refused one (busy) is quick and would flatter it.
    int refused = 0;
    for (int c = 0; c < kClients; ++c) refused += failures[c];
    turn.submissionsPerSecond =
        static_cast<double>(turn.submitMs.size() - static_cast<std::size_t>(refused)) / seconds;
    return turn;
}

/// The turns' median rate and the quantiles of all their latencies.
struct Figures {
    double submissionsPerSecond = 0, p50Ms = 0, p99Ms = 0, topP99Ms = 0;
    int failures = 0;

    explicit Figures(const std::vector<Turn>& turns) {
        std::vector<double> rates;
        std::vector<float> submits, tops;
        for (const Turn& turn : turns) {
            rates.push_back(turn.submissionsPerSecond);
            submits.insert(submits.end(), turn.submitMs.begin(), turn.submitMs.end());
            tops.insert(tops.end(), turn.topMs.begin(), turn.topMs.end());
            failures += turn.failures;
        }
        std::sort(rates.begin(), rates.end());
        submissionsPerSecond = rates.empty() ? 0 : rates[rates.size() / 2];
        p50Ms = Quantile(submits, 0.50);
        p99Ms = Quantile(submits, 0.99);
        topP99Ms = Quantile(tops, 0.99);
    }
};

void BM_ServerScoreCheck(benchmark::State& state) {
    if (Flights().size() != kFlights) {
        state.SkipWithError("the pilot did not fly a minute of marathon");
        return;
    }
    BenchFolder folder;
    // Each player sends a handful of requests; the request rate is not what is measured here.
    std::vector<std::string> common{"--player-rate", "1000000", "--player-burst", "1000000"};
    for (const std::string& arg : LooseDoorLimits()) common.push_back(arg);
    ServerProcess checked, unchecked;
    std::vector<std::string> checkedArgs{"--db", "sqlite:" + (folder.Path() / "checked.db").string(),
                                         "--check-workers", std::to_string(state.range(0))};
    std::vector<std::string> uncheckedArgs{"--db", "sqlite:" + (folder.Path() / "unchecked.db").string(),
                                           "--score-check", "off"};
    checkedArgs.insert(checkedArgs.end(), common.begin(), common.end());
    uncheckedArgs.insert(uncheckedArgs.end(), common.begin(), common.end());
    if (!checked.Start(checkedArgs, folder.Path() / "checked.log") ||
        !unchecked.Start(uncheckedArgs, folder.Path() / "unchecked.log")) {
        state.SkipWithError(("a server did not start: " + checked.Log() + unchecked.Log()).c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<Turn> checkedTurns, uncheckedTurns;
        for (int turn = 0; turn < kTurns; ++turn) {
            uncheckedTurns.push_back(RunTurn(unchecked.Port()));
            checkedTurns.push_back(RunTurn(checked.Port()));
        }
        const Figures on(checkedTurns), off(uncheckedTurns);
        state.SetIterationTime(kClients * kSubmissionsPerClient * kTurns / on.submissionsPerSecond);
        state.counters["subs/s"] = on.submissionsPerSecond;
        state.counters["p50_ms"] = on.p50Ms;
        state.counters["p99_ms"] = on.p99Ms;
        state.counters["top_p99_ms"] = on.topP99Ms;
        state.counters["unchecked_subs/s"] = off.submissionsPerSecond;
        state.counters["unchecked_p99_ms"] = off.p99Ms;
        state.counters["unchecked_top_p99_ms"] = off.topP99Ms;
        state.counters["vs_unchecked"] = on.submissionsPerSecond / off.submissionsPerSecond;
        state.counters["failures"] = on.failures + off.failures;
    }
    checked.Terminate();
    unchecked.Terminate();
}
BENCHMARK(BM_ServerScoreCheck)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
