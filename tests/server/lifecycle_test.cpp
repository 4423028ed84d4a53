// The server's life: a SIGTERM under load loses no write it answered, a restart keeps
// everything, a database newer than the server is left alone, and /healthz and /metrics say
// how it is going. On both engines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "server/support/server_fixture.h"

namespace {

const std::string kMarathon = "/v1/leaderboards/CgkI0000000000000K";
const std::string kChampion = "/v1/leaderboards/CgkI0000000000000J";  // held to the saved game's levels

class Lifecycle : public ServerTest {};

TEST_P(Lifecycle, SigtermUnderLoadLosesNoAnsweredWrite) {
    constexpr int kClients = 8;
    constexpr int kMaxScores = 20000;  // per client, far more than a run reaches before the stop
    std::vector<TestPlayer> players;
    for (int c = 0; c < kClients; ++c) {
        players.push_back(NewPlayer("Load " + std::to_string(c)));
        OpenLevels(players.back(), 16, 16, 16);  // so that every score up to kMaxScores is plausible
    }

    std::atomic<int> answered{0};
    // Each thread writes only its own element, and the main thread reads them after the joins, so
    // plain ints are enough here. The total is read while the threads run and therefore has to be
    // atomic.
    std::vector<int> lastAnswered(kClients, 0), lastSent(kClients, 0);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            // Every thread has its own client, so the requests really overlap.
            ApiClient api(server.Port());
            for (int score = 1; score <= kMaxScores; ++score) {
                // Noted before the request goes out, while lastAnswered is noted after a 200. A
                // client cut off in the middle of score 57 ends with 57 sent and 56 answered, and
                // either may then be the stored best.
                lastSent[c] = score;
                auto answer = api.Send("POST", kChampion + "/scores", Json{{"score", score}}, players[c].token);
                if (answer.status != 200) return;  // the server has stopped taking requests
                lastAnswered[c] = score;
                ++answered;
            }
        });
    }
    // Waits at least until 400 writes are answered over all clients together, or gives up after
    // 2000 sleeps of 5 ms, about 10 s, so that the stop falls in the middle of real load.
    for (int i = 0; i < 2000 && answered < 400; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(answered.load(), 400);
    client.reset();  // not to hold the stop up with an idle connection
    EXPECT_EQ(server.Terminate(), 0) << server.Log();
    for (auto& thread : clients) thread.join();
    EXPECT_THAT(server.Log(), ::testing::HasSubstr("SIGTERM: finishing the requests in flight"));

    // Starts again on the same database, so the scores read below come from the store and not from
    // the memory of the stopped process.
    ASSERT_TRUE(StartServer({})) << server.Log();
    for (int c = 0; c < kClients; ++c) {
        auto mine = client->Get(kChampion + "/around-me?limit=1", players[c].token);
        ASSERT_EQ(mine.status, 200);
        // Scores rise by one per request, so the best also tells how far the client's writes got.
        // A best below the last answered score means an acknowledged write is gone, and one above
        // the last sent was never submitted.
        const std::int64_t best = mine.body["entries"][0]["score"];
        EXPECT_GE(best, lastAnswered[c]) << "client " << c << ": an answered score was lost";
        EXPECT_LE(best, lastSent[c]) << "client " << c;
    }
}

TEST_P(Lifecycle, ARestartKeepsEverythingAndLeavesTheSchemaAsItIs) {
    auto player = NewPlayer("Keeper");
    ASSERT_EQ(client->Send("POST", kChampion + "/scores", Json{{"score", 120}}, player.token).status, 200);
    // If-Match 0 stands for no saved game yet. This first write makes version 1, which is looked
    // for again after the restart.
    ASSERT_EQ(client->Send("PUT", "/v1/saved-games/dizodaruzide",
                           Json{{"data", "e30="}, {"description", "Saved Game"}, {"playedTimeMs", 9}}, player.token,
                           {{"If-Match", "0"}})
                  .status,
              200);
    const std::string before = DumpTables();

    RestartServer();
    EXPECT_EQ(DumpTables(), before);
    const std::string log = server.Log();  // both runs'
    const auto migrated = log.find("schema brought from version 0 to 2");
    EXPECT_NE(migrated, std::string::npos);
    // The search starts one past the first hit, so it finds only a second migration line.
    EXPECT_EQ(log.find("schema brought", migrated + 1), std::string::npos) << "the second run migrated again";
    EXPECT_EQ(client->Get(kChampion + "/around-me", player.token).body["entries"][0]["score"], 120);
    EXPECT_EQ(client->Get("/v1/saved-games/dizodaruzide", player.token).body["version"], 1);
    EXPECT_FALSE(client->OpenSession(player.id, player.secret).empty()) << "the secret still opens sessions";
}

TEST_P(Lifecycle, ADatabaseOfANewerServerIsLeftAlone) {
    // The row goes in while the server is running, and the version matters only at the next start.
    Sql("INSERT INTO schema_versions(version, applied_at) VALUES(99, 0)");
    client.reset();
    ASSERT_EQ(server.Terminate(), 0);
    // Taken after the extra version row is in, so the comparison at the end covers just what the
    // refused start did.
    const std::string before = DumpTables();
    EXPECT_FALSE(StartServer({}));
    // The start has to end in a clean exit with code 1, not in a crash or a process that hangs on.
    EXPECT_EQ(server.Process().Wait(std::chrono::seconds(20)), 1);
    EXPECT_THAT(server.Log(), ::testing::HasSubstr("schema version 99, newer than this server's 2"));
    EXPECT_EQ(DumpTables(), before);
}

TEST_P(Lifecycle, HealthAndMetricsTellHowItIsGoing) {
    auto health = client->Get("/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.text, "ok");

    // One call accounts for two of the counters below, the player's creation and the opening of a
    // session.
    auto player = NewPlayer();
    // The answers to this and the next request are not looked at, because their 400 and 404 are
    // checked through the counters.
    client->Send("POST", kMarathon + "/scores", Json{{"score", -1}}, player.token);
    client->Get("/nowhere");
    auto metrics = client->Get("/metrics");
    ASSERT_EQ(metrics.status, 200);
    EXPECT_THAT(metrics.Header("Content-Type"), ::testing::StartsWith("text/plain; version=0.0.4"));
    // The counts are exact, so another request to one of these routes earlier in the test would
    // break them. Routes are labelled by pattern, with {id} in place of the board, and an unknown
    // path falls under "unmatched".
    for (const char* line : {
             "skyrocket_requests_total{route=\"POST /v1/players\",code=\"201\"} 1",
             "skyrocket_requests_total{route=\"POST /v1/sessions\",code=\"200\"} 1",
             "skyrocket_requests_total{route=\"POST /v1/leaderboards/{id}/scores\",code=\"400\"} 1",
             "skyrocket_requests_total{route=\"GET /healthz\",code=\"200\"} 1",
             "skyrocket_requests_total{route=\"unmatched\",code=\"404\"} 1",
             "skyrocket_request_duration_seconds_count{route=\"POST /v1/players\"} 1",
             "skyrocket_requests_in_flight 1",  // this very request
             "skyrocket_storage_errors_total 0",
         })
        EXPECT_THAT(metrics.text, ::testing::HasSubstr(line));
    // A player's token must not leak into a page that is read without one.
    EXPECT_EQ(metrics.text.find(player.token), std::string::npos);
}

TEST_P(Lifecycle, TwoServersOnOneDatabaseServeTheSamePlayers) {
    ServerProcess second;
    ASSERT_TRUE(second.Start({"--db", db}, folder.Path() / "second.log")) << second.Log();
    auto other = std::make_unique<ApiClient>(second.Port());

    // A player made on one and a session opened there work on the other: nothing lives in a process.
    auto ann = NewPlayer("Ann");
    const std::string token = other->OpenSession(ann.id, ann.secret);
    ASSERT_FALSE(token.empty());
    ASSERT_EQ(client->Get(kChampion + "/top").body["entries"].size(), 0u);  // now kept in the first's memory
    ASSERT_EQ(other->Send("POST", kChampion + "/scores", Json{{"score", 121}}, token).status, 200);
    // The first server has never been sent the 121, yet it answers with that as the best for a
    // lower score, so the best comes from the shared database.
    EXPECT_EQ(client->Send("POST", kChampion + "/scores", Json{{"score", 100}}, ann.token).body["best"], 121);

    // The first server's kept top of the board catches up within a second.
    Json entries;
    // Each pass stores the latest answer in entries, so the last one is still there to check after
    // the loop. It polls up to 300 times, 10 ms apart, which leaves room beyond the one second.
    for (int i = 0; i < 300 && (entries = client->Get(kChampion + "/top").body["entries"]).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["score"], 121);
    // The client goes first, so that its idle connection does not hold up the stop.
    other.reset();
    EXPECT_EQ(second.Terminate(), 0) << second.Log();
}

SERVER_TEST_ON_BOTH_ENGINES(Lifecycle);

/// PostgreSQL only: the database ends the server's connections under it.
class LostConnections : public ServerTest {};

TEST_P(LostConnections, AreAnswered503AndTheNextRequestConnectsAgain) {
    auto player = NewPlayer();
    const std::string around = kMarathon + "/around-me";
    // Makes sure the server has a working database connection before the connections are ended.
    ASSERT_EQ(client->Get(around, player.token).status, 200);
    // Ends every other connection to this database but spares the one running the query, which
    // would otherwise cut itself off.
    Sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    // The request that meets the dead connection fails visibly instead of being retried out of
    // sight, and the next one succeeds without a restart.
    auto lost = client->Get(around, player.token);
    EXPECT_EQ(lost.status, 503) << lost.text;
    EXPECT_EQ(lost.body["error"], "the store is unavailable");
    EXPECT_EQ(client->Get(around, player.token).status, 200);
    // One lost request counts as one storage error, and the successful request after it adds none.
    EXPECT_THAT(client->Get("/metrics").text, ::testing::HasSubstr("skyrocket_storage_errors_total 1"));
}

INSTANTIATE_TEST_SUITE_P(Engines, LostConnections, ::testing::Values(Engine::Postgres), EngineName);

}  // namespace
