// Achievement progress and unlocks, on both engines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "server/support/server_fixture.h"

namespace {

// Drives the achievement endpoints as a signed-in player: a report goes in by POST as a percent,
// and what the server made of it is read back from the full list by GET. The first test walks two
// achievements through partial progress and an unlock, and reaches into the database once to make
// the unlock time recognisable. The second checks only which reports are accepted.
const std::string kThatWasEasy = "CgkI0000000000000D";
const std::string kSpiderInMe = "CgkI0000000000000C";

class AchievementsApi : public ServerTest {
protected:
    // The percent is a Json rather than a number, so that a case can send a text in its place.
    ApiResponse Report(const TestPlayer& player, const std::string& id, Json percent) {
        return client->Send("POST", "/v1/achievements/" + id + "/progress", Json{{"percent", percent}}, player.token);
    }
    // Fetches the list anew on each call, so it shows the state after the last report. An id that
    // is not listed gives null, and the caller's comparison then fails.
    Json Achievement(const TestPlayer& player, const std::string& id) {
        const ApiResponse all = client->Get("/v1/achievements", player.token);
        for (const auto& a : all.body["achievements"])
            if (a["id"] == id) return a;
        return nullptr;
    }
};

TEST_P(AchievementsApi, ProgressRisesToAnUnlockThatKeepsItsTime) {
    auto player = NewPlayer();
    auto all = client->Get("/v1/achievements", player.token);
    ASSERT_EQ(all.status, 200);
    // The count is fixed: an achievement added to the catalog needs this number raised.
    ASSERT_EQ(all.body["achievements"].size(), 5u) << "every achievement of the catalog, locked";
    for (const auto& a : all.body["achievements"]) {
        EXPECT_EQ(a["unlocked"], false);
        EXPECT_TRUE(a["unlockedAt"].is_null());
    }

    EXPECT_EQ(Report(player, kSpiderInMe, 40).body, (Json{{"unlocked", false}}));
    // A report below the 40 already stored is accepted and answered like the one before it; only
    // the stored percent stays.
    EXPECT_EQ(Report(player, kSpiderInMe, 10).body, (Json{{"unlocked", false}}));
    EXPECT_EQ(Achievement(player, kSpiderInMe)["percent"], 40.0) << "progress never goes back";

    EXPECT_EQ(Report(player, kThatWasEasy, 100.0).body, (Json{{"unlocked", true}}));
    const Json unlocked = Achievement(player, kThatWasEasy);
    EXPECT_EQ(unlocked["unlocked"], true);
    EXPECT_THAT(unlocked["unlockedAt"].get<std::string>(),
                ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"));
    // The game reports an unlock every time a level is won that way: the first one's time stays.
    Sql("UPDATE achievements SET unlocked_at = 1000000 WHERE achievement = $1", {kThatWasEasy});
    EXPECT_EQ(Report(player, kThatWasEasy, 100).body, (Json{{"unlocked", true}}));
    // The column counts microseconds, so 1000000 is one second past the epoch. Had the second
    // report stamped the time again, today's date would stand here.
    EXPECT_EQ(Achievement(player, kThatWasEasy)["unlockedAt"], "1970-01-01T00:00:01Z");
    EXPECT_EQ(Achievement(player, kThatWasEasy)["reports"], 2) << "each report is counted";
    // The 40 and the 10: a report that does not move the percent is counted too.
    EXPECT_EQ(Achievement(player, kSpiderInMe)["reports"], 2);

    // Another player's achievements are their own.
    EXPECT_EQ(Achievement(NewPlayer("Other"), kThatWasEasy)["unlocked"], false);
}

TEST_P(AchievementsApi, ProgressIsAPercentOfAnAchievementOfTheCatalog) {
    auto player = NewPlayer();
    struct Case {
        const char* what;
        std::string id;
        Json percent;
        int status;
    } cases[] = {
        {"nothing yet", kSpiderInMe, 0, 200},
        {"a fraction", kSpiderInMe, 33.3, 200},
        {"below nothing", kSpiderInMe, -0.5, 400},
        {"above all", kSpiderInMe, 100.01, 400},
        {"a text", kSpiderInMe, "100", 400},
        {"an achievement not in the catalog", "CgkI0000000000000Z", 100, 404},
    };
    for (const Case& c : cases) EXPECT_EQ(Report(player, c.id, c.percent).status, c.status) << c.what;
}

SERVER_TEST_ON_BOTH_ENGINES(AchievementsApi);

}  // namespace
