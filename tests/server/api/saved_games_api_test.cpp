// Saved games with versions: a write names the version it read, and a stale one gets 409 with
// the current copy, so two devices never overwrite each other's progress unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <thread>

#include "server/base/base64.h"
#include "server/support/server_fixture.h"

namespace {

// The tests build a saved-game copy as JSON, send it with the version it was read at in If-Match,
// and compare the answer with what the server should now hold. The first walks one copy from
// version 0 to 3, the second sends malformed writes and expects the tables unchanged, and the
// third lets two devices of one player write at the same moment for ten rounds. They share one
// path, and each makes its own players, because a saved game is kept per player and name.
const std::string kCloud = "/v1/saved-games/dizodaruzide";

// Leaves out "cover" and "version" on purpose: a write without a cover keeps the stored one, and a
// version in the body has to agree with If-Match, so a test that wants either member sets it
// itself.
Json Copy(const std::string& data, const std::string& description, std::int64_t playedTimeMs) {
    return {{"data", EncodeBase64(Bytes(data.begin(), data.end()))}, {"description", description},
            {"playedTimeMs", playedTimeMs}};
}

/// The copy with one member set.
Json With(Json copy, const std::string& member, Json value) {
    // The copy came in by value, so the one the caller passed, which a whole table of cases
    // shares, stays as it was.
    copy[member] = std::move(value);
    return copy;
}

// Text that does not decode gives a marker which no expected record equals, so the comparison
// fails readably instead of dereferencing an empty optional. A missing "data" reads as the empty
// string.
std::string DataOf(const Json& copy) {
    auto bytes = DecodeBase64(copy.value("data", ""));
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(not base64)";
}

class SavedGamesApi : public ServerTest {
protected:
    // The version is passed as text and sent as it stands, so a caller can try both a bare 2 and a
    // quoted "1". The client is a parameter because the test with two devices has one for each.
    ApiResponse Put(ApiClient& device, const std::string& token, const Json& copy, const std::string& ifMatch) {
        return device.Send("PUT", kCloud, copy, token, {{"If-Match", ifMatch}});
    }
};

TEST_P(SavedGamesApi, EachWriteMovesTheVersionOnAndAStaleOneGetsTheCurrentCopy) {
    auto player = NewPlayer();
    auto fresh = client->Get(kCloud, player.token);
    ASSERT_EQ(fresh.status, 200) << fresh.text;
    // A saved game never written is not a 404: it reads as an empty copy at version 0, and so the
    // first write has a version to name.
    EXPECT_EQ(fresh.body, (Json{{"data", ""}, {"description", ""}, {"playedTimeMs", 0}, {"cover", ""}, {"version", 0}}));

    Json first = Copy(R"({"levelsUnlocked":5})", "Saved Game at 1", 1000);
    // Four bytes do for a cover here: the test only needs to see them come back unchanged, stay,
    // and go.
    first["cover"] = EncodeBase64(Bytes{0x89, 'P', 'N', 'G'});
    auto written = Put(*client, player.token, first, "0");
    ASSERT_EQ(written.status, 200) << written.text;
    EXPECT_EQ(written.body, (Json{{"version", 1}}));
    // The quotes belong to the header's value, and the same quoted form is accepted in If-Match
    // further down.
    EXPECT_EQ(written.Header("ETag"), "\"1\"");

    // Names version 0 while 1 is stored. The answer must hold the stored 5 levels and cover, not
    // the 2 levels just sent, and its version 1 is what a retry has to name.
    auto stale = Put(*client, player.token, Copy(R"({"levelsUnlocked":2})", "Saved Game at 2", 50), "0");
    ASSERT_EQ(stale.status, 409) << stale.text;
    EXPECT_TRUE(stale.body["error"].is_string());
    EXPECT_EQ(stale.body["version"], 1);
    EXPECT_EQ(DataOf(stale.body), R"({"levelsUnlocked":5})");
    EXPECT_EQ(stale.body["cover"], first["cover"]);

    // Without a cover the stored one stays; an empty one takes it away. A quoted version is
    // an ETag, and the copy may carry its own version back when it is the same.
    Json second = Copy(R"({"levelsUnlocked":6})", "Saved Game at 3", 2000);
    second["version"] = 1;
    EXPECT_EQ(Put(*client, player.token, second, "\"1\"").body, (Json{{"version", 2}}));
    EXPECT_EQ(client->Get(kCloud, player.token).body["cover"], first["cover"]);
    Json third = Copy(R"({"levelsUnlocked":7})", "Saved Game at 4", 3000);
    third["cover"] = "";
    EXPECT_EQ(Put(*client, player.token, third, "2").body, (Json{{"version", 3}}));
    auto now = client->Get(kCloud, player.token);
    // Comparing the whole body shows that the refused write left no trace: three accepted writes
    // make version 3.
    EXPECT_EQ(now.body, (Json{{"data", third["data"]}, {"description", "Saved Game at 4"}, {"playedTimeMs", 3000},
                              {"cover", ""}, {"version", 3}}));

    // The list describes each game without its data or its cover; "hasCover" is false because the
    // third write emptied it.
    EXPECT_EQ(client->Get("/v1/saved-games", player.token).body,
              (Json{{"savedGames",
                     {{{"name", "dizodaruzide"}, {"description", "Saved Game at 4"}, {"playedTimeMs", 3000},
                       {"hasCover", false}, {"version", 3}}}}}));

    // Another player's saved game of the same name is their own.
    auto other = NewPlayer("Other");
    EXPECT_EQ(client->Get(kCloud, other.token).body["version"], 0);
    EXPECT_TRUE(client->Get("/v1/saved-games", other.token).body["savedGames"].empty());
}

// Each case spoils one thing in a write that is otherwise good for a game at version 0, so its
// status has one cause. A missing If-Match is 428, while one that is present but unusable is 400.
// The lengths 201 and 65 are refused for size alone, as their characters are plain letters.
TEST_P(SavedGamesApi, AWriteMustNameItsVersionAndCarryAWholeCopy) {
    auto player = NewPlayer();
    const Json copy = Copy("{}", "Saved Game", 1);
    struct Case {
        const char* what;
        std::string path;
        Json body;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"no If-Match", kCloud, copy, {}, 428},
        {"If-Match not a number", kCloud, copy, {{"If-Match", "latest"}}, 400},
        {"a negative version", kCloud, copy, {{"If-Match", "-1"}}, 400},
        {"the body's version differs", kCloud, With(copy, "version", 4), {{"If-Match", "0"}}, 400},
        {"no data", kCloud, Json{{"description", "x"}, {"playedTimeMs", 1}}, {{"If-Match", "0"}}, 400},
        {"data not base64", kCloud, With(copy, "data", "{}"), {{"If-Match", "0"}}, 400},
        {"a negative played time", kCloud, With(copy, "playedTimeMs", -5), {{"If-Match", "0"}}, 400},
        {"a description of 201 characters", kCloud, With(copy, "description", std::string(201, 'd')),
         {{"If-Match", "0"}}, 400},
        {"a name with a space in it", "/v1/saved-games/a%20b", copy, {{"If-Match", "0"}}, 400},
        {"a name of 65 characters", "/v1/saved-games/" + std::string(65, 'n'), copy, {{"If-Match", "0"}}, 400},
    };
    // Read after the player exists, so only the writes below could make the two dumps differ.
    const std::string before = DumpTables();
    for (const Case& c : cases) {
        auto answer = client->Send("PUT", c.path, c.body, player.token, c.headers);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.text;
    }
    // One comparison covers all the cases: a write let through by any of them would show here.
    EXPECT_EQ(DumpTables(), before);
}

TEST_P(SavedGamesApi, TwoDevicesWritingAtOnceLoseNoProgress) {
    // The second device is the same player, linked with a code.
    auto first = NewPlayer("Two devices");
    const std::string code = client->Send("POST", "/v1/players/me/link-codes", nullptr, first.token).body["code"];
    const std::string secondSecret = client->Send("POST", "/v1/link", Json{{"code", code}}).body["secret"];

    struct Device {
        std::unique_ptr<ApiClient> api;
        std::string token;
        int counts[3] = {1, 0, 0};  // levels open per stage on this device
    } devices[2];
    // Each device has a client of its own, since two threads send at the same time.
    for (auto& device : devices) device.api = std::make_unique<ApiClient>(server.Port());
    devices[0].token = first.token;
    // The same player id with the secret from the link code: two sessions, but one saved game.
    devices[1].token = devices[1].api->OpenSession(first.id, secondSecret);
    ASSERT_FALSE(devices[1].token.empty());

    // The text is put together by hand so that its member order is fixed: the test compares it
    // byte for byte with what the server returns.
    const auto record = [](const int counts[3]) {
        return "{\"levelsUnlocked\":" + std::to_string(counts[0]) + ",\"levels2Unlocked\":" + std::to_string(counts[1]) +
               ",\"levels3Unlocked\":" + std::to_string(counts[2]) + ",\"CoinsTotal\":0}";
    };
    // The game's merge: per stage the larger count wins.
    const auto merge = [](int counts[3], const Json& copy) {
        // In round 1 the cloud's data is empty and so no JSON; an empty object takes its place,
        // each count reads as 0, and the device keeps its own.
        const Json cloud = ParseJson(DataOf(copy)).value_or(Json::object());
        counts[0] = std::max(counts[0], cloud.value("levelsUnlocked", 0));
        counts[1] = std::max(counts[1], cloud.value("levels2Unlocked", 0));
        counts[2] = std::max(counts[2], cloud.value("levels3Unlocked", 0));
    };

    constexpr int kRounds = 10;
    for (int round = 1; round <= kRounds; ++round) {
        // Each device wins a level of its own, reads the cloud copy and writes back at once.
        devices[0].counts[0] = round + 1;
        // Stage 1 starts with one level open and stage 2 with none, so in round 3 the devices hold
        // 4 and 3.
        devices[1].counts[1] = round;
        std::int64_t readVersion[2];
        for (int d = 0; d < 2; ++d) {
            auto read = devices[d].api->Get(kCloud, devices[d].token);
            ASSERT_EQ(read.status, 200);
            merge(devices[d].counts, read.body);
            readVersion[d] = read.body["version"];
        }
        // Both must start from the same version, or the writes would not be bound to collide.
        ASSERT_EQ(readVersion[0], readVersion[1]);
        ApiResponse answers[2];
        // The barrier holds each thread until both have arrived, so the writes overlap as closely
        // as possible. Each thread fills only its own slot of answers, which needs no lock, and
        // takes d by value because the loop moves it on.
        std::barrier start(2);
        std::vector<std::thread> writers;
        for (int d = 0; d < 2; ++d) {
            writers.emplace_back([&, d] {
                start.arrive_and_wait();
                answers[d] = Put(*devices[d].api, devices[d].token, Copy(record(devices[d].counts), "Saved Game", round),
                                 std::to_string(readVersion[d]));
            });
        }
        // The answers may be read only after both joins, and a thread still joinable when the
        // vector goes would end the program.
        for (auto& writer : writers) writer.join();

        const int statuses[2] = {answers[0].status, answers[1].status};
        // Two 200s would mean that one write silently replaced the other; two 409s, that neither
        // got through.
        ASSERT_TRUE((statuses[0] == 200 && statuses[1] == 409) || (statuses[0] == 409 && statuses[1] == 200))
            << "round " << round << ": " << statuses[0] << " and " << statuses[1];
        const int loser = statuses[0] == 409 ? 0 : 1;
        EXPECT_EQ(answers[loser].body["version"], readVersion[0] + 1) << "the 409 carries the winner's copy";
        EXPECT_EQ(DataOf(answers[loser].body), record(devices[1 - loser].counts));
        // The loser merges the winner's copy into its own and writes again on top of it.
        merge(devices[loser].counts, answers[loser].body);
        // Names the version from the 409, not the one read before. Nobody else is writing now, so
        // it must succeed. In round 1 both read 0, the winner makes 1 and this write makes 2.
        auto again = Put(*devices[loser].api, devices[loser].token, Copy(record(devices[loser].counts), "Saved Game", round),
                         std::to_string(answers[loser].body["version"].get<std::int64_t>()));
        ASSERT_EQ(again.status, 200) << again.text;
    }

    auto last = client->Get(kCloud, first.token);
    // Two accepted writes a round, the winner's and the loser's second one: 20 after 10 rounds.
    EXPECT_EQ(last.body["version"], 2 * kRounds);
    const int everything[3] = {kRounds + 1, kRounds, 0};
    EXPECT_EQ(DataOf(last.body), record(everything)) << "both devices' levels are in the cloud";
}

SERVER_TEST_ON_BOTH_ENGINES(SavedGamesApi);

}  // namespace
