// Who may do what: each refused request gets its 4xx with {"error": TEXT}, changes nothing, and
// leaves the server answering. On both engines.
#include <gtest/gtest.h>

#include <functional>

#include "server/core/secrets.h"
#include "server/support/server_fixture.h"

namespace {

// Runs a table of requests that must be refused, each with its expected status, a function that
// sends it and, for one, a preparation. For every row the loop makes a new Alice and Bob, stores a
// score of 100 for Alice, prepares, dumps the tables, sends, and then compares status, error text
// and tables. The dump has to follow the preparation, which may itself write to the store. After
// the last row the same server must still report its health and rank a new player's score.
const std::string kBoard = "/v1/leaderboards/CgkI0000000000000J";  // progress: a fresh game allows 149
const std::string kMarathon = "/v1/leaderboards/CgkI0000000000000K";
const std::string kCloud = "/v1/saved-games/dizodaruzide";

// A preparation reaches the test through a Security&, and the test body belongs to a class derived
// from Security, where protected members cannot be used through a base reference. So the two names
// it needs are made public here.
class Security : public ServerTest {
public:
    using ServerTest::RestartServer;  // for the rows' preparations
    using ServerTest::Sql;

protected:
    // A burst of ten requests: enough for each row, and soon over.
    std::vector<std::string> ServerArgs() const override { return {"--player-rate", "1", "--player-burst", "10"}; }
};

TEST_P(Security, EveryRefusalIsA4xxThatChangesNothing) {
    struct Row {
        const char* what;
        int status;
        // Runs before the tables are read for the comparison (may be empty).
        std::function<void(Security&, TestPlayer& alice)> prepare;
        // Gets both players, so a row can mix one's token or secret with the other's id.
        std::function<ApiResponse(ApiClient&, const TestPlayer& alice, const TestPlayer& bob)> send;
    };
    const auto score = [](std::int64_t value) { return Json{{"score", value}}; };
    const Row rows[] = {
        {"no token", 401, nullptr,
         [&](ApiClient& api, auto&, auto&) { return api.Send("POST", kBoard + "/scores", score(500)); }},
        {"a token of the wrong form", 401, nullptr,
         [&](ApiClient& api, auto&, auto&) { return api.Send("POST", kBoard + "/scores", score(500), "abc"); }},
        {"a token no session has", 401, nullptr,
         [&](ApiClient& api, auto&, auto&) { return api.Send("POST", kBoard + "/scores", score(500), NewSecret()); }},
        {"an expired token", 401,
         [](Security& test, TestPlayer& alice) {
             // An hour has gone by: a fresh server knows the session only from the store.
             test.Sql("UPDATE sessions SET expires_at = 1 WHERE token_hash = $1", {HashCredential(alice.token)});
             test.RestartServer();
         },
         [&](ApiClient& api, auto& alice, auto&) { return api.Send("POST", kBoard + "/scores", score(500), alice.token); }},
        {"another player's token, for her score", 403, nullptr,
         [&](ApiClient& api, auto& alice, auto& bob) {
             // Bob's token is good, so this is 403 and not 401: the session is known, but the body
             // names a player who is not its own.
             return api.Send("POST", kBoard + "/scores", Json{{"score", 500}, {"playerId", alice.id}}, bob.token);
         }},
        {"another player's token, for her saved game", 403, nullptr,
         [&](ApiClient& api, auto& alice, auto& bob) {
             Json copy{{"data", ""}, {"description", "mine now"}, {"playedTimeMs", 0}, {"playerId", alice.id}};
             return api.Send("PUT", kCloud, copy, bob.token, {{"If-Match", "0"}});
         }},
        {"a score body over its limit", 413, nullptr,
         [&](ApiClient& api, auto& alice, auto&) {
             // Blanks are no JSON either, so 413 rather than the 400 for bad JSON shows that the
             // size is judged first.
             return api.SendRaw("POST", kBoard + "/scores", std::string(512 * 1024 + 1, ' '), alice.token);
         }},
        {"a name body over its limit", 413, nullptr,
         [&](ApiClient& api, auto& alice, auto&) {
             return api.SendRaw("PATCH", "/v1/players/me", std::string(4 * 1024 + 1, ' '), alice.token);
         }},
        {"a body over every limit", 413, nullptr,
         [&](ApiClient& api, auto& alice, auto&) {
             return api.SendRaw("PUT", kCloud, std::string(3 * 1024 * 1024, ' '), alice.token, {{"If-Match", "0"}});
         }},
        {"bad JSON", 400, nullptr,
         [&](ApiClient& api, auto& alice, auto&) { return api.SendRaw("POST", kBoard + "/scores", "{\"score\":", alice.token); }},
        {"JSON that is no object", 400, nullptr,
         [&](ApiClient& api, auto& alice, auto&) { return api.SendRaw("POST", kBoard + "/scores", "[500]", alice.token); }},
        {"a member the endpoint does not know", 400, nullptr,
         [&](ApiClient& api, auto& alice, auto&) {
             return api.Send("POST", kBoard + "/scores", Json{{"score", 500}, {"best", 9999}}, alice.token);
         }},
        {"a NUL inside a name", 400, nullptr,
         [&](ApiClient& api, auto& alice, auto&) {
             // In the raw string the escape stays six plain characters. The body holds no zero
             // byte; the NUL appears only once the JSON is parsed, so the name itself has to be
             // checked.
             return api.SendRaw("PATCH", "/v1/players/me", R"({"name":"Al\u0000ice"})", alice.token);
         }},
        {"an unknown board", 404, nullptr,
         [&](ApiClient& api, auto& alice, auto&) {
             return api.Send("POST", "/v1/leaderboards/CgkI000000000000ZZ/scores", score(500), alice.token);
         }},
        {"an unknown achievement", 404, nullptr,
         [&](ApiClient& api, auto& alice, auto&) {
             return api.Send("POST", "/v1/achievements/CgkI000000000000ZZ/progress", Json{{"percent", 100}}, alice.token);
         }},
        {"a marathon height without its replay", 422, nullptr,
         [&](ApiClient& api, auto& alice, auto&) { return api.Send("POST", kMarathon + "/scores", score(500), alice.token); }},
        {"a marathon height with bytes that are no replay", 422, nullptr,
         [&](ApiClient& api, auto& alice, auto&) {
             return api.Send("POST", kMarathon + "/scores", Json{{"score", 500}, {"replay", "UkVQTEFZ"}}, alice.token);
         }},
        {"a progress score past what her saved game opens", 422, nullptr,
         [&](ApiClient& api, auto& alice, auto&) { return api.Send("POST", kBoard + "/scores", score(150), alice.token); }},
        {"a progress score with a replay", 400, nullptr,
         [&](ApiClient& api, auto& alice, auto&) {
             // A score of 120 beats her 100 and is within the 149 allowed, which leaves the replay
             // as the only reason to refuse.
             return api.Send("POST", kBoard + "/scores", Json{{"score", 120}, {"replay", "UkVQTEFZ"}}, alice.token);
         }},
        {"an out-of-range score", 400, nullptr,
         [&](ApiClient& api, auto& alice, auto&) { return api.Send("POST", kBoard + "/scores", score(175225), alice.token); }},
        {"a wrong secret", 401, nullptr,
         [&](ApiClient& api, auto& alice, auto& bob) {
             // Bob's secret is a real one, so the refusal shows that a secret is checked against
             // the player named with it.
             return api.Send("POST", "/v1/sessions", Json{{"playerId", alice.id}, {"secret", bob.secret}});
         }},
        {"too fast", 429, nullptr,
         [&](ApiClient& api, auto& alice, auto&) {
             // Reads until the burst is spent, then a write that would change her best.
             for (int i = 0; i < 200 && api.Get(kBoard + "/around-me", alice.token).status != 429; ++i) {
             }
             // The loop above gives up after 200 reads, so a server that never says 429 fails this
             // row instead of hanging the test.
             return api.Send("POST", kBoard + "/scores", score(500), alice.token);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // New players for each row: requests spent or a session expired in one row do not touch
        // the next.
        TestPlayer alice = NewPlayer("Alice"), bob = NewPlayer("Bob");
        ASSERT_EQ(client->Send("POST", kBoard + "/scores", score(100), alice.token).status, 200);
        if (row.prepare) row.prepare(*this, alice);
        const std::string before = DumpTables();

        const ApiResponse answer = row.send(*client, alice, bob);
        EXPECT_EQ(answer.status, row.status) << answer.text;
        // The object check comes first because a member can be looked up by name only in an
        // object.
        EXPECT_TRUE(answer.body.is_object() && answer.body["error"].is_string()) << answer.text;
        if (row.status == 429) {
            // A wait of 0 would invite the client to retry at once. Text that is no number makes
            // stoi throw, which fails the test too.
            EXPECT_GE(std::stoi(answer.Header("Retry-After")), 1);
        }
        // For the row that is too fast this covers its reads as well, since they are sent after
        // the dump.
        EXPECT_EQ(DumpTables(), before);
    }
    auto health = client->Get("/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.text, "ok");
    auto carol = NewPlayer("Carol");
    // Each Alice stands at 100 on this board, so 140 ranks first only if none of the higher scores
    // refused above was stored.
    EXPECT_EQ(client->Send("POST", kBoard + "/scores", score(140), carol.token).body["rank"], 1);
}

SERVER_TEST_ON_BOTH_ENGINES(Security);

}  // namespace
