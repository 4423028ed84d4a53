// The games server's client against the server on loopback (SQLite): what a report costs the
// game thread (BM_SettingsWrite is the store's figure beside it), and how long a read takes from
// request to completion, beside the same GET made bare with cpp-httplib on the same server.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <optional>
#include <thread>

#include "bare_sqlite.h"
#include "platform/games/games_catalog.h"
#include "platform/games/http_games.h"
#include "server/support/server_process.h"

namespace {

/// A server on a fresh SQLite file, and a client signed in to it.
struct SignedIn {
    BenchFolder folder;
    ServerProcess server;
    std::unique_ptr<HttpGames> games;
    bool ok = false;

    SignedIn() {
        if (!server.Start({"--db", "sqlite:" + (folder.Path() / "server.db").string(), "--player-rate", "1000000",
                           "--player-burst", "1000000"},
                          folder.Path() / "server.log"))
            return;
        games = OpenHttpGames(*GamesServerUrl::Parse("http://127.0.0.1:" + std::to_string(server.Port())),
                              folder.Path() / "data", true);
        games->Initialize(GamesConfig{.savedGames = true});
        games->Activate();
        std::optional<bool> signedIn;
        games->SignIn([&](bool answer) { signedIn = answer; });
        for (int i = 0; i < 20000 && !signedIn; ++i) {
            games->Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        ok = signedIn.value_or(false);
    }
    ~SignedIn() {
        games.reset();
        server.Terminate();
    }
};

const std::string kBoard(CatalogBoards()[2].id);

/// A score reported and the frame's Pump: the game thread's part, with the send left to the worker.
void BM_HttpGamesReportOnTheGameThread(benchmark::State& state) {
    SignedIn client;
    if (!client.ok) return state.SkipWithError("no server to sign in to");
    std::int64_t score = 0;
    for (auto _ : state) {
        client.games->ReportScore(++score % 100000, kBoard, nullptr);
        client.games->Pump();
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    if (!client.games->Flush(until, until).empty()) state.SkipWithError("the outbox was not written");
}
BENCHMARK(BM_HttpGamesReportOnTheGameThread)->Iterations(5000);

/// A board's top 10 from the request to its completion on a Pump, frames a few microseconds apart.
void BM_HttpGamesTopRoundTrip(benchmark::State& state) {
    SignedIn client;
    if (!client.ok) return state.SkipWithError("no server to sign in to");
    for (auto _ : state) {
        bool done = false;
        client.games->LoadTopScores(kBoard, 10, [&](bool ok, std::vector<LeaderboardEntry>) {
            if (!ok) state.SkipWithError("the read failed");
            done = true;
        });
        while (!done) client.games->Pump();
    }
}
BENCHMARK(BM_HttpGamesTopRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

/// The reference: the same GET on a kept-alive connection, from the calling thread.
void BM_BareHttpGetTop(benchmark::State& state) {
    SignedIn client;
    if (!client.ok) return state.SkipWithError("no server to sign in to");
    httplib::Client bare("127.0.0.1", client.server.Port());
    bare.set_keep_alive(true);
    bare.set_tcp_nodelay(true);
    const std::string path = "/v1/leaderboards/" + kBoard + "/top?limit=10";
    for (auto _ : state) {
        auto answer = bare.Get(path);
        if (!answer || answer->status != 200) state.SkipWithError("the read failed");
    }
}
BENCHMARK(BM_BareHttpGetTop)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
