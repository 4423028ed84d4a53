// Scores, ranks, the top and around-me, and the replay kept with a best, on both engines.
#include <gtest/gtest.h>

#include "server/base/base64.h"
#include "server/core/secrets.h"
#include "server/support/server_fixture.h"

namespace {

// Submits scores over HTTP and reads them back as ranks, windows of a board, a profile and a
// stored replay. Submit posts a bare score, and Names flattens an answer's entries into short
// strings while it checks their ranks, so a test can compare a whole board in one line. The tests
// build up state request by request, and the order of submissions matters, since it settles ties
// and decides which replay is kept.
const std::string kChampion = "/v1/leaderboards/CgkI0000000000000J";   // points
const std::string kMarathon = "/v1/leaderboards/CgkI0000000000000K";   // metres
const std::string kMarathonEasy = "/v1/leaderboards/CgkI0000000000000H";

/// How boards rank and answer, whatever vouches for their scores: the score check, which has
/// its own tests (game_score_check_test.cpp), is off.
class LeaderboardsApi : public ServerTest {
protected:
    std::vector<std::string> ServerArgs() const override { return {"--score-check", "off"}; }

    ApiResponse Submit(const TestPlayer& player, std::int64_t score, const std::string& board = kChampion) {
        return client->Send("POST", board + "/scores", Json{{"score", score}}, player.token);
    }

    /// The board's entries as "name:score" in rank order, the ranks checked to count from 1.
    std::vector<std::string> Names(const ApiResponse& answer, std::int64_t firstRank = 1) {
        std::vector<std::string> names;
        for (const auto& entry : answer.body["entries"]) {
            // The size is read before the name is added, so it is the entry's index: with
            // firstRank 5 the entries must carry 5, 6, 7 and so on. A gap or a shared rank fails
            // here even if the names are right.
            EXPECT_EQ(entry["rank"], firstRank + static_cast<std::int64_t>(names.size()));
            names.push_back(entry["name"].get<std::string>() + ":" + std::to_string(entry["score"].get<std::int64_t>()));
        }
        return names;
    }
};

TEST_P(LeaderboardsApi, EachPlayerKeepsTheirBestAndItsRank) {
    auto ann = NewPlayer("Ann"), ben = NewPlayer("Ben"), cat = NewPlayer("Cat");
    // The rank in an answer is the one at that moment: Ann is first while she is alone, and Ben's
    // 900 then takes the first place.
    EXPECT_EQ(Submit(ann, 393).body, (Json{{"best", 393}, {"rank", 1}, {"verified", false}}));
    EXPECT_EQ(Submit(ben, 900).body, (Json{{"best", 900}, {"rank", 1}, {"verified", false}}));
    // A negative score is a valid entry on this board and ranks below the positive ones.
    EXPECT_EQ(Submit(cat, -40).body, (Json{{"best", -40}, {"rank", 3}, {"verified", false}}));
    // A lower score leaves the best as it is; a higher one moves it up.
    EXPECT_EQ(Submit(ben, 100).body, (Json{{"best", 900}, {"rank", 1}, {"verified", false}}));
    EXPECT_EQ(Submit(cat, 1000).body, (Json{{"best", 1000}, {"rank", 1}, {"verified", false}}));

    EXPECT_EQ(Names(client->Get(kChampion + "/top")), (std::vector<std::string>{"Cat:1000", "Ben:900", "Ann:393"}));
    // Each board is its own: a marathon height does not show on the champion board.
    ASSERT_EQ(Submit(ann, 5000, kMarathon).status, 200);
    EXPECT_EQ(Names(client->Get(kMarathon + "/top")), (std::vector<std::string>{"Ann:5000"}));
    EXPECT_TRUE(client->Get(kMarathonEasy + "/top").body["entries"].empty());

    // What was ranked is still ranked after a restart.
    RestartServer();
    // The scores have to come from the database now, not from the memory of the server that took
    // them.
    EXPECT_EQ(Names(client->Get(kChampion + "/top")), (std::vector<std::string>{"Cat:1000", "Ben:900", "Ann:393"}));
}

TEST_P(LeaderboardsApi, APlayersProfileShowsTheirBestAndRankOnEachBoard) {
    auto ann = NewPlayer("Ann"), ben = NewPlayer("Ben");
    // The lower 200 sits between two rising scores, so neither keeping the first nor summing them
    // up would give the 400 expected below.
    for (std::int64_t score : {300, 200, 400}) ASSERT_EQ(Submit(ann, score).status, 200);
    ASSERT_EQ(Submit(ben, 1000).status, 200);
    ASSERT_EQ(Submit(ann, 77, kMarathon).status, 200);
    auto me = client->Get("/v1/players/me", ann.token);
    ASSERT_EQ(me.status, 200) << me.text;
    // The whole body is compared, so a board on which Ann has no score must be absent, not listed
    // with a zero. Her rank of 2 comes from Ben's 1000.
    EXPECT_EQ(me.body, (Json{{"playerId", ann.id},
                             {"name", "Ann"},
                             {"leaderboards",
                              {{"CgkI0000000000000J", {{"best", 400}, {"rank", 2}}},
                               {"CgkI0000000000000K", {{"best", 77}, {"rank", 1}}}}}}));
    EXPECT_EQ(client->Get("/v1/players/me").status, 401);
}

TEST_P(LeaderboardsApi, TiesGoToWhoGotThereFirst) {
    auto ann = NewPlayer("Ann"), ben = NewPlayer("Ben"), cat = NewPlayer("Cat");
    // The requests run one after the other, which makes the order of arrival certain: Ann, Ben,
    // Cat.
    for (auto* player : {&ann, &ben, &cat}) ASSERT_EQ(Submit(*player, 500).status, 200);
    EXPECT_EQ(Names(client->Get(kChampion + "/top")), (std::vector<std::string>{"Ann:500", "Ben:500", "Cat:500"}));
    // Reaching the same score again does not make it newer.
    EXPECT_EQ(Submit(ann, 500).body["rank"], 1);
    EXPECT_EQ(Submit(cat, 500).body["rank"], 3);
    // Going past the others does.
    EXPECT_EQ(Submit(cat, 501).body["rank"], 1);
    // Cat's move leaves the tie between Ann and Ben in its old order.
    EXPECT_EQ(Names(client->Get(kChampion + "/top")), (std::vector<std::string>{"Cat:501", "Ann:500", "Ben:500"}));
}

TEST_P(LeaderboardsApi, TopAndAroundMeAnswerWindowsOfTheBoard) {
    // Player Pn scores 10n among twelve, so Pn has rank 13 - n: P6 is seventh. Kept in order of
    // creation, Pn sits at index n - 1.
    std::vector<TestPlayer> players;
    for (int i = 1; i <= 12; ++i) {
        players.push_back(NewPlayer("P" + std::to_string(i)));
        ASSERT_EQ(Submit(players.back(), i * 10).status, 200);  // P12 leads, P1 is last
    }
    EXPECT_EQ(Names(client->Get(kChampion + "/top?limit=3")), (std::vector<std::string>{"P12:120", "P11:110", "P10:100"}));
    EXPECT_EQ(client->Get(kChampion + "/top").body["entries"].size(), 10u) << "ten by default";

    // The window puts (limit - 1) / 2 entries above the player, rounded down, and moves back
    // inside when it would run over an end of the board. P6 at rank 7 with limit 5 gets two above
    // and starts at rank 5; with limit 4 it gets one above and starts at 6. P1 at rank 12 has
    // nobody below, so its five start at rank 8.
    struct Case {
        const char* what;
        int player;  // 1..12
        int limit;
        // Names checks the ranks from here on, so a window with the right players but ranks
        // counted from its own start fails.
        std::int64_t firstRank;
        std::vector<std::string> names;
    } cases[] = {
        {"in the middle: two above, two below", 6, 5, 5, {"P8:80", "P7:70", "P6:60", "P5:50", "P4:40"}},
        {"an even window: one more below", 6, 4, 6, {"P7:70", "P6:60", "P5:50", "P4:40"}},
        {"at the top: all below", 12, 5, 1, {"P12:120", "P11:110", "P10:100", "P9:90", "P8:80"}},
        {"at the bottom: all above", 1, 5, 8, {"P5:50", "P4:40", "P3:30", "P2:20", "P1:10"}},
        {"one: the player alone", 3, 1, 10, {"P3:30"}},
        {"more than the board holds", 2, 100, 1,
         {"P12:120", "P11:110", "P10:100", "P9:90", "P8:80", "P7:70", "P6:60", "P5:50", "P4:40", "P3:30", "P2:20",
          "P1:10"}},
    };
    for (const Case& c : cases) {
        auto answer = client->Get(kChampion + "/around-me?limit=" + std::to_string(c.limit), players[c.player - 1].token);
        ASSERT_EQ(answer.status, 200) << c.what << ": " << answer.text;
        EXPECT_EQ(Names(answer, c.firstRank), c.names) << c.what;
    }

    auto newcomer = NewPlayer("New");
    // A player without a score has a valid session and asks about a real board, so the answer is
    // an empty list, not an error.
    auto none = client->Get(kChampion + "/around-me", newcomer.token);
    EXPECT_EQ(none.status, 200);
    EXPECT_TRUE(none.body["entries"].empty()) << "no score, no neighbours";
    EXPECT_EQ(client->Get(kChampion + "/around-me").status, 401) << "around whom?";

    // Limits run from 1 to 100, and 0 and 101 lie just outside. An empty value is refused,
    // although leaving the limit out gives ten, and "5x" is not read as 5.
    for (const char* limit : {"0", "101", "-1", "ten", "", "5x"})
        EXPECT_EQ(client->Get(kChampion + "/top?limit=" + limit).status, 400) << "limit=" << limit;
    // An unknown board is 404, unlike a known one without scores, which answers with no entries.
    EXPECT_EQ(client->Get("/v1/leaderboards/CgkI000000000000ZZ/top").status, 404);
}

TEST_P(LeaderboardsApi, ScoresOutsideTheBoardsRangeAreRefused) {
    auto player = NewPlayer();
    struct Case {
        const char* what;
        std::string board;
        // A Json value lets the table send a fraction, a text and a number too large for a signed
        // 64-bit integer.
        Json score;
        int status;
    } cases[] = {
        {"the highest progress score there is", kChampion, 149 * 48 * 49 / 2, 200},
        {"one more", kChampion, 149 * 48 * 49 / 2 + 1, 400},
        {"the lowest 32-bit score", kChampion, -2147483648LL, 200},
        {"below 32 bits", kChampion, -2147483649LL, 400},
        {"no height", kMarathon, 0, 200},
        {"a negative height", kMarathon, -1, 400},
        {"ten million metres", kMarathon, 10'000'000, 200},
        {"more", kMarathon, 10'000'001, 400},
        {"past 64 bits", kMarathon, Json::parse("18446744073709551615"), 400},
        {"a fraction", kMarathon, 12.5, 400},
        {"a text", kMarathon, "12", 400},
    };
    // The cases share one player, so some accepted scores are lower than the best already there
    // and still get 200: the status tells of the range, not of a new best. The champion board's
    // top is 149 * 48 * 49 / 2 = 175224, so 175225 is refused.
    for (const Case& c : cases) {
        auto answer = client->Send("POST", c.board + "/scores", Json{{"score", c.score}}, player.token);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.text;
    }
}

TEST_P(LeaderboardsApi, TheReplayOfABestIsKeptWithItAndPublic) {
    auto ann = NewPlayer("Ann");
    // These bytes need not be a real flight, as the score check is off. The 0 and the 255 would be
    // lost or changed if the data were handled as text on its way to the database and back.
    const Bytes flight{'R', 'P', 0, 1, 2, 255};
    auto first = client->Send("POST", kMarathon + "/scores", Json{{"score", 300}, {"replay", EncodeBase64(flight)}},
                              ann.token);
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_EQ(first.body["verified"], false);
    EXPECT_EQ(client->Get(kMarathon + "/top").body["entries"][0]["hasReplay"], true);
    const std::string replayPath = kMarathon + "/replays/" + ann.id;
    // No token is sent: anyone who knows the player's id can fetch the replay.
    auto kept = client->Get(replayPath);
    ASSERT_EQ(kept.status, 200) << kept.text;
    EXPECT_EQ(kept.body["replay"], EncodeBase64(flight));

    // A lower score's replay is not the best's: the kept one stays.
    ASSERT_EQ(client->Send("POST", kMarathon + "/scores", Json{{"score", 200}, {"replay", "AAAA"}}, ann.token).status, 200);
    EXPECT_EQ(client->Get(replayPath).body["replay"], EncodeBase64(flight));
    // A better score without one leaves the best without a replay.
    ASSERT_EQ(client->Send("POST", kMarathon + "/scores", Json{{"score", 400}}, ann.token).status, 200);
    // The flight of the 300 goes when the 400 comes in without one. If it stayed, the board would
    // offer a replay that does not show the score beside it.
    EXPECT_EQ(client->Get(replayPath).status, 404);
    EXPECT_EQ(client->Get(kMarathon + "/top").body["entries"][0]["hasReplay"], false);

    EXPECT_EQ(client->Get(kMarathon + "/replays/" + NewPlayerId()).status, 404);
    // A path segment that cannot be an id gets the same answer as an id nobody has.
    EXPECT_EQ(client->Get(kMarathon + "/replays/..").status, 404);
    // The 500 is higher than the best of 400 on purpose: if the score were stored in spite of the
    // bad replay, the last check would see it.
    EXPECT_EQ(client->Send("POST", kMarathon + "/scores", Json{{"score", 500}, {"replay", "not base64!"}}, ann.token).status,
              400);
    // One byte past 256 KiB. The base64 itself is valid, so the size alone causes the refusal.
    const std::string tooLong = EncodeBase64(Bytes(256 * 1024 + 1, 7));
    EXPECT_EQ(client->Send("POST", kMarathon + "/scores", Json{{"score", 500}, {"replay", tooLong}}, ann.token).status, 400);
    EXPECT_EQ(client->Get(kMarathon + "/top").body["entries"][0]["score"], 400) << "refused submissions rank nothing";
}

SERVER_TEST_ON_BOTH_ENGINES(LeaderboardsApi);

}  // namespace
