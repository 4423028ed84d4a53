// Players, sessions, names and link codes, through the real server on both engines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "server/core/secrets.h"
#include "server/support/server_fixture.h"

namespace {

// Goes through an account's life as a client sees it: creating a player yields an id and a secret,
// the two open a session, and the session's token stands for the player from then on. A link code
// is the second way to a secret, for another device of the same player. The tests also look past
// the HTTP answers into the tables and the log, to see what is stored and that a refused request
// changes nothing.
const std::string kBoard = "/v1/leaderboards/CgkI0000000000000J";

// Repeats a whole string, since std::string's own fill constructor takes a single char and "é" is
// two bytes.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

class PlayersApi : public ServerTest {};

TEST_P(PlayersApi, APlayerGetsAnIdAndASecretThatOpensSessionsAndCanRename) {
    auto created = client->Send("POST", "/v1/players", Json{{"name", "Pilot-4821"}});
    ASSERT_EQ(created.status, 201) << created.text;
    // The secret is taken from the answer to the creation; what the server stores, as checked
    // further down, is a hash of it.
    const std::string id = created.body["playerId"], secret = created.body["secret"];
    EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{32}"));
    // 43 characters of URL-safe base64 without padding are what 32 bytes take.
    EXPECT_THAT(secret, ::testing::MatchesRegex("[A-Za-z0-9_-]{43}"));

    auto session = client->Send("POST", "/v1/sessions", Json{{"playerId", id}, {"secret", secret}});
    ASSERT_EQ(session.status, 200) << session.text;
    EXPECT_EQ(session.body["expiresInS"], 3600);
    const std::string token = session.body["token"];
    EXPECT_NE(token, secret);

    auto renamed = client->Send("PATCH", "/v1/players/me", Json{{"name", "Ëlsa"}}, token);
    ASSERT_EQ(renamed.status, 200) << renamed.text;
    EXPECT_EQ(renamed.body, (Json{{"playerId", id}, {"name", "Ëlsa"}}));
    ASSERT_EQ(client->Send("POST", kBoard + "/scores", Json{{"score", 99}}, token).status, 200);
    // Read without a token, and after the rename, so the board must show the new name, not the one
    // the player was created with.
    auto top = client->Get(kBoard + "/top");
    EXPECT_EQ(top.body["entries"][0]["name"], "Ëlsa");

    // The server keeps neither the secret nor the token, only what they hash to.
    const std::string tables = DumpTables();
    EXPECT_EQ(tables.find(secret), std::string::npos);
    EXPECT_EQ(tables.find(token), std::string::npos);
    // This gives the two checks above their meaning: an empty dump, or one that skipped the
    // credentials, would pass them as well, but it would not hold the hash.
    EXPECT_NE(tables.find(HashCredential(secret)), std::string::npos);
    EXPECT_EQ(server.Log().find(secret), std::string::npos);
}

TEST_P(PlayersApi, NamesAreOneToTwentyFourCharactersThatCanBeShown) {
    struct Case {
        const char* what;
        // Json, so that a number can be sent where a name belongs.
        Json name;
        int status;
    } cases[] = {
        {"a plain name", "Pilot-4821", 201},
        {"24 letters of two bytes each", Repeat("é", 24), 201},
        {"a space inside", "Rocket Ron", 201},
        {"empty", "", 400},
        {"25 letters", std::string(25, 'a'), 400},
        {"a tab", "Pilot\t1", 400},
        {"a right-to-left override", "Pilot\u202E1", 400},
        {"a leading space", " Pilot", 400},
        {"a trailing space", "Pilot ", 400},
        {"a number", 4821, 400},
    };
    // The limit counts characters, not bytes: 24 times "é" is 48 bytes and passes, while 25 plain
    // letters are refused.
    for (const Case& c : cases) {
        auto answer = client->Send("POST", "/v1/players", Json{{"name", c.name}});
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.text;
        // A refusal has to carry an error text as well as the status.
        if (c.status != 201) {
            EXPECT_TRUE(answer.body["error"].is_string()) << c.what;
        }
    }
    auto player = NewPlayer();
    // Renaming must hold to the same limit, or a player could get past it after being created.
    EXPECT_EQ(client->Send("PATCH", "/v1/players/me", Json{{"name", std::string(25, 'a')}}, player.token).status, 400);
}

// A secret of the right form that does not fit gets 401, and so does an unknown player, so the
// status does not tell whether an id exists. A secret that is missing or of the wrong form gets
// 400. Bob's secret is valid for Bob, so that case shows that a secret is matched against the id
// sent with it.
TEST_P(PlayersApi, ASessionNeedsThePlayersOwnSecret) {
    auto alice = NewPlayer("Alice");
    auto bob = NewPlayer("Bob");
    struct Case {
        const char* what;
        Json body;
        int status;
    } cases[] = {
        {"the right secret", {{"playerId", alice.id}, {"secret", alice.secret}}, 200},
        {"another player's secret", {{"playerId", alice.id}, {"secret", bob.secret}}, 401},
        {"a made-up secret", {{"playerId", alice.id}, {"secret", NewSecret()}}, 401},
        {"a player who does not exist", {{"playerId", NewPlayerId()}, {"secret", alice.secret}}, 401},
        {"a secret of the wrong form", {{"playerId", alice.id}, {"secret", "hunter2"}}, 400},
        {"no secret", {{"playerId", alice.id}}, 400},
    };
    for (const Case& c : cases) EXPECT_EQ(client->Send("POST", "/v1/sessions", c.body).status, c.status) << c.what;
}

TEST_P(PlayersApi, ALinkCodeMakesASecondDeviceTheSamePlayerOnce) {
    auto first = NewPlayer("First");
    auto code = client->Send("POST", "/v1/players/me/link-codes", nullptr, first.token);
    ASSERT_EQ(code.status, 201) << code.text;
    EXPECT_EQ(code.body["expiresInS"], 600);
    const std::string text = code.body["code"];
    // Two groups of five from digits and capitals, without I, L, O and U. The check is an ASSERT
    // because the code is taken apart just below.
    ASSERT_THAT(text, ::testing::MatchesRegex("[0-9A-HJKMNP-TV-Z]{5}-[0-9A-HJKMNP-TV-Z]{5}"));

    // Typed on the other machine in lower case and without the dash.
    std::string typed;
    // A code such as "ABCDE-12345" is sent as "abcde12345", so the server has to ignore both case
    // and dash.
    for (char c : text)
        if (c != '-') typed += static_cast<char>(std::tolower(c));
    auto linked = client->Send("POST", "/v1/link", Json{{"code", typed}});
    ASSERT_EQ(linked.status, 200) << linked.text;
    EXPECT_EQ(linked.body["playerId"], first.id);
    const std::string secondSecret = linked.body["secret"];
    EXPECT_NE(secondSecret, first.secret);

    // Both devices open sessions of the same player, each with its own secret.
    const std::string secondToken = client->OpenSession(first.id, secondSecret);
    ASSERT_FALSE(secondToken.empty());
    EXPECT_EQ(client->Get("/v1/players/me", secondToken).body["name"], "First");
    // Linking adds a secret and leaves the first one valid, so the first device is not signed out
    // by the second.
    EXPECT_FALSE(client->OpenSession(first.id, first.secret).empty());
    ASSERT_EQ(client->Send("POST", kBoard + "/scores", Json{{"score", 50}}, secondToken).status, 200);
    // The score came in on the second device's token and is read with the first's, which works
    // only if both stand for one player.
    auto mine = client->Get(kBoard + "/around-me", first.token);
    EXPECT_EQ(mine.body["entries"][0]["score"], 50);

    // A code already used is well formed but matches nothing any more, hence 404; a text that
    // cannot be a code is 400.
    EXPECT_EQ(client->Send("POST", "/v1/link", Json{{"code", text}}).status, 404) << "a code is used once";
    EXPECT_EQ(client->Send("POST", "/v1/link", Json{{"code", "not a code"}}).status, 400);
}

TEST_P(PlayersApi, ANewLinkCodeReplacesTheLastAndAnExpiredOneIsRefused) {
    auto player = NewPlayer();
    const std::string older = client->Send("POST", "/v1/players/me/link-codes", nullptr, player.token).body["code"];
    const std::string newer = client->Send("POST", "/v1/players/me/link-codes", nullptr, player.token).body["code"];
    // Trying the older code must not use up the newer one, which is still to be tested below.
    EXPECT_EQ(client->Send("POST", "/v1/link", Json{{"code", older}}).status, 404);

    Sql("UPDATE link_codes SET expires_at = 0");  // ten minutes have gone by
    // Taken after the expiry was changed by hand, so the comparison sees only what the refused
    // link does.
    const std::string before = DumpTables();
    EXPECT_EQ(client->Send("POST", "/v1/link", Json{{"code", newer}}).status, 404);
    // The refused link may neither add a secret for the player nor change the code's row.
    EXPECT_EQ(DumpTables(), before);
}

SERVER_TEST_ON_BOTH_ENGINES(PlayersApi);

}  // namespace
