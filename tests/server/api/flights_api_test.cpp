// The flights kept for ghosts: one a player, level and difficulty, the board leader's handed to
// anyone, and every request that is refused, on both engines.
#include <gtest/gtest.h>

#include "replay/replay.h"
#include "server/support/server_fixture.h"

namespace {

// Uploads flights built in memory and checks which one the server keeps and to whom it belongs. A
// test ranks players on the champion board through Rank, stores flights through Share, and then
// asks for the leader's flight, which joins the two: the board decides the player, the path the
// level and difficulty. Refusals are sent as raw bodies from a table, and a row count at the end
// shows that none was stored.
const std::string kChampion = "/v1/leaderboards/CgkI0000000000000J";
const std::string kMarathonEasy = "/v1/leaderboards/CgkI0000000000000H";

std::string Base64Of(const std::string& text) {
    return EncodeBase64(Bytes(text.begin(), text.end()));
}

/// A level's flight as the game writes it down, with what the server reads of it.
struct Flight {
    // The defaults make a flight that the server accepts at 3/EASY, so a test names only the
    // members in which its flight differs.
    int level = 3;
    Replay::Difficulty difficulty = Replay::Difficulty::Easy;
    int attempts = 1;
    std::uint32_t steps = 600;  // time in the air
    bool won = true;
    Replay::Mode mode = Replay::Mode::Levels;
    std::string build = ThisBuild();
};

// Writes the flight in the replay format itself, so the server parses real bytes. Equal flights
// must give equal bytes, because the tests compare a downloaded replay with one built again from
// the same Flight.
std::string FlightBytes(const Flight& f) {
    Replay r;
    r.build = f.build;
    r.mode = f.mode;
    r.difficulty = f.difficulty;
    r.level = f.level;
    // Sixteen levels make a stage: levels 1 to 16 give 1, level 17 gives (17 - 1) / 16 + 1 = 2,
    // and level 48 gives 3.
    r.stage = (f.level - 1) / 16 + 1;
    r.attempts = f.attempts;
    // A single entry carries the whole step count, and the ending below repeats that number, so
    // the recording and its ending agree whatever steps a test picks.
    r.frames = {{f.steps, 1.0f / 60.0f, 1}};
    r.ending.won = f.won;
    r.ending.frames = f.steps;
    r.ending.steps = f.steps;
    return WriteReplay(r);
}

class FlightsApi : public ServerTest {
protected:
    ApiResponse Put(const TestPlayer& player, const std::string& where, const Json& body) {
        return client->Send("PUT", "/v1/players/me/flights/" + where, body, player.token);
    }
    // The path and the flight are given apart, and nothing here makes them agree: a caller must
    // name the level and difficulty that the flight holds.
    ApiResponse Share(const TestPlayer& player, const std::string& where, const Flight& flight) {
        return Put(player, where, Json{{"replay", Base64Of(FlightBytes(flight))}});
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test would go
    // on with a player who is not ranked.
    void Rank(const TestPlayer& player, int score) {
        ASSERT_EQ(client->Send("POST", kChampion + "/scores", Json{{"score", score}}, player.token).status,
                  200);
    }
    // Counts the rows of every player together, so a test has to add up what it expects from each.
    std::int64_t Flights() { return Sql("SELECT COUNT(*) FROM flights").rows.at(0).Int(0); }
};

TEST_P(FlightsApi, EachPlayerKeepsTheirBestFlightALevelAndDifficultyAndTheBoardLeadersIsHandedToAnyone) {
    const TestPlayer ann = NewPlayer("Ann"), bob = NewPlayer("Bob");
    EXPECT_EQ(client->Get(kChampion + "/leader/flights/3/EASY").status, 404) << "no entry on the board yet";
    Rank(ann, 100);
    Rank(bob, 120);
    // Fewer attempts come before less time: one attempt in 900 steps beats three in 600. With
    // attempts equal the steps decide, so 950 loses to 900.
    const Flight bobsFirst{.attempts = 3}, bobsBetter{.attempts = 1, .steps = 900}, bobsWorse{.attempts = 1, .steps = 950};
    ASSERT_EQ(Share(bob, "3/EASY", bobsFirst).status, 200);
    const ApiResponse again = Share(bob, "3/EASY", bobsBetter);
    ASSERT_EQ(again.status, 200) << again.text;
    EXPECT_EQ(again.body, (Json{{"level", 3}, {"difficulty", "EASY"}, {"kept", true}}));
    const ApiResponse worse = Share(bob, "3/EASY", bobsWorse);
    ASSERT_EQ(worse.status, 200) << worse.text;
    EXPECT_EQ(worse.body["kept"], false) << "a flight no better than the kept one leaves it in place";
    // Ann's flight is kept although Bob leads. It is handed out only once she heads the board,
    // further down.
    ASSERT_EQ(Share(ann, "3/EASY", Flight{}).status, 200);
    ASSERT_EQ(Share(bob, "4/NORMAL", Flight{.level = 4, .difficulty = Replay::Difficulty::Normal}).status, 200);
    // The three are Bob's and Ann's at 3/EASY and Bob's at 4/NORMAL.
    EXPECT_EQ(Flights(), 3) << "Bob's better level 3 took the first's place";

    const ApiResponse leader = client->Get(kChampion + "/leader/flights/3/EASY");
    ASSERT_EQ(leader.status, 200) << leader.text;
    EXPECT_EQ(leader.body["playerId"], bob.id);
    EXPECT_EQ(leader.body["replay"], Base64Of(FlightBytes(bobsBetter)));
    EXPECT_EQ(client->Get(kChampion + "/leader/flights/3/NORMAL").status, 404)
        << "the leader has none at NORMAL";
    EXPECT_EQ(client->Get(kMarathonEasy + "/leader/flights/3/EASY").status, 404) << "a board without entries";

    // A newer build's flight cannot be raced against an older one's: it takes the kept one's place.
    const Flight otherBuild{.attempts = 5, .build = "skyrocket 9.9 other"};
    // Five attempts would lose to the kept flight's one if the builds were the same, so only the
    // different build can make this true.
    ASSERT_EQ(Share(bob, "3/EASY", otherBuild).body["kept"], true);
    EXPECT_EQ(client->Get(kChampion + "/leader/flights/3/EASY").body["replay"], Base64Of(FlightBytes(otherBuild)));

    // The leader changes with the board.
    Rank(ann, 140);
    // Ann's 140 passes Bob's 120, and the flight she uploaded before is served without a new
    // upload: the leader is looked up at the time of the request.
    EXPECT_EQ(client->Get(kChampion + "/leader/flights/3/EASY").body["replay"], Base64Of(FlightBytes(Flight{})));
    // Bob's flight at 4/NORMAL is still stored, but Ann leads now and has none there. The answer
    // does not fall back to the next player.
    EXPECT_EQ(client->Get(kChampion + "/leader/flights/4/NORMAL").status, 404);
}

TEST_P(FlightsApi, ARefusedFlightKeepsNothing) {
    const TestPlayer ann = NewPlayer("Ann"), bob = NewPlayer("Bob");
    Rank(ann, 100);
    const std::string replay = Base64Of(FlightBytes(Flight{}));
    auto flight = [](const Flight& f) { return Json{{"replay", Base64Of(FlightBytes(f))}}.dump(); };
    struct Case {
        const char* what;
        std::string path;
        // The body is text, not Json, so that a case can send something that does not parse.
        std::string body;
        // Null means that the request goes out without a token.
        const TestPlayer* player;
        int status;
    };
    // One byte past 256 KiB, which base64 turns into about 350,000 characters. That still passes
    // the limit on the body, so the replay's own limit answers with 400. The next one grows to
    // about 546,000 characters and is stopped as a body, with 413.
    const std::string tooLarge = Base64Of(std::string(256 * 1024 + 1, 'x'));
    const std::string overTheBody = Base64Of(std::string(400 * 1024, 'x'));
    // A path or body of the wrong form gets 400, and naming another player 403. 422 is for bytes
    // that decode from base64 but are not a won level flight of the level and difficulty in the
    // path. Each case departs from a good request in one point, so its status can be put down to
    // that point.
    const Case cases[] = {
        {"level 0", "0/EASY", Json{{"replay", replay}}.dump(), &ann, 400},
        {"level 49", "49/EASY", Json{{"replay", replay}}.dump(), &ann, 400},
        {"a level with a leading zero", "07/EASY", Json{{"replay", replay}}.dump(), &ann, 400},
        {"a level that is no number", "one/EASY", Json{{"replay", replay}}.dump(), &ann, 400},
        {"a difficulty the game has not", "3/HARD", Json{{"replay", replay}}.dump(), &ann, 400},
        {"no session", "3/EASY", Json{{"replay", replay}}.dump(), nullptr, 401},
        {"not JSON", "3/EASY", "{replay", &ann, 400},
        {"an unknown member", "3/EASY", Json{{"replay", replay}, {"score", 5}}.dump(), &ann, 400},
        {"no replay", "3/EASY", Json::object().dump(), &ann, 400},
        {"no base64", "3/EASY", Json{{"replay", "not base64!"}}.dump(), &ann, 400},
        {"no bytes", "3/EASY", Json{{"replay", ""}}.dump(), &ann, 400},
        {"a replay past its limit", "3/EASY", Json{{"replay", tooLarge}}.dump(), &ann, 400},
        {"a body past its limit", "3/EASY", Json{{"replay", overTheBody}}.dump(), &ann, 413},
        {"another player named", "3/EASY", Json{{"replay", replay}, {"playerId", bob.id}}.dump(), &ann, 403},
        {"bytes that are no replay", "3/EASY", Json{{"replay", Base64Of("a flight")}}.dump(), &ann, 422},
        {"a crashed flight", "3/EASY", flight({.won = false}), &ann, 422},
        {"another level's flight", "4/EASY", flight({}), &ann, 422},
        {"the other difficulty's", "3/NORMAL", flight({}), &ann, 422},
        {"a marathon", "3/EASY", flight({.mode = Replay::Mode::Marathon}), &ann, 422},
    };
    for (const Case& c : cases) {
        const ApiResponse answer = client->SendRaw("PUT", "/v1/players/me/flights/" + c.path, c.body,
                                                   c.player ? c.player->token : "");
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.text;
    }
    // One count after the loop covers the whole table: a row left by any of the cases would show
    // here.
    EXPECT_EQ(Flights(), 0);
    EXPECT_EQ(client->Get("/v1/leaderboards/CgkI_no_such_board/leader/flights/3/EASY").status, 404);
    // Reading checks the difficulty as uploading does: a word the game does not know is a bad
    // request, not a flight that is missing.
    EXPECT_EQ(client->Get(kChampion + "/leader/flights/3/EVEN").status, 400);
}

SERVER_TEST_ON_BOTH_ENGINES(FlightsApi);

}  // namespace
