// The seam a replay check plugs into: the core asks it before it ranks a score.
#include "server/score_check.h"

#include <gtest/gtest.h>

#include "server/core_leaderboards.h"
#include "server/core_players.h"
#include "server/refusal.h"
#include "server/schema.h"
#include "server/sql_storage.h"
#include "support/temp_folder.h"

namespace {

/// A check that answers what the test says and keeps what it was shown.
class ScriptedCheck final : public ScoreCheck {
public:
    ScoreVerdict verdict = ScoreVerdict::Unverified;
    // Mutable because Check is const, yet has to record what it was asked.
    mutable int calls = 0;
    mutable std::int64_t lastScore = 0;
    mutable std::optional<Bytes> lastReplay;

    ScoreVerdict Check(const ScoreClaim& claim) const override {
        ++calls;
        lastScore = claim.score;
        lastReplay = claim.replay;
        return verdict;
    }
};

class ScoreCheckSeam : public ::testing::Test {
protected:
    void SetUp() override { MigrateSchema(storage.Engine(), 0); }

    TempFolder folder;
    // Members are built in this order and destroyed in reverse, so the storage goes before the
    // folder holding its database file, and the core before the storage and check it was given.
    SqlStorage storage{OpenSqlite((folder.Path() / "core.db").string(), 2)};
    ScriptedCheck check;
    Core core{storage, Catalog::Game(), check};
    // Picked by position: reordering the catalog's boards would change which one these tests
    // submit to.
    const Board& marathon = Catalog::Game().Boards()[2];
};

TEST_F(ScoreCheckSeam, IsAskedBeforeAScoreIsRankedAndDecidesIt) {
    const std::string player = CreatePlayer(core, "Checked").playerId;
    const Bytes replay{1, 2, 3};

    // The check still has its initial Unverified verdict, which doesn't keep a score out: 300 is
    // ranked, first as the only entry.
    const SubmissionResult unverified = SubmitScore(core, marathon, player, 300, replay);
    EXPECT_EQ(check.calls, 1);
    EXPECT_EQ(check.lastScore, 300);
    EXPECT_EQ(check.lastReplay, replay);
    EXPECT_FALSE(unverified.verified);
    EXPECT_EQ(unverified.rank, 1);

    check.verdict = ScoreVerdict::Verified;
    EXPECT_TRUE(SubmitScore(core, marathon, player, 400, replay).verified);
    // Reads the stored flag, not just the returned result. The query has no filter and relies on
    // this test having a single player on one board.
    EXPECT_EQ(storage.Engine().RunOne("SELECT verified FROM scores", {}, false).rows.at(0).Int(0), 1);

    check.verdict = ScoreVerdict::Rejected;
    try {
        // 9000 would beat the stored 400, so a rejection that came after the ranking would show in
        // the entry read below.
        SubmitScore(core, marathon, player, 9000, replay);
        ADD_FAILURE() << "a rejected score was taken";
    } catch (const Refusal& refusal) {
        EXPECT_EQ(refusal.Kind(), RefusalKind::Unprocessable);
    }
    EXPECT_EQ(storage.EntryOf(marathon.id, player)->score, 400) << "a rejected score ranks nothing";
}

TEST_F(ScoreCheckSeam, TakesEveryScoreUnverifiedUntilReplaysArePlayedBack) {
    // A second core over the fixture's storage, so the scripted check has no part here; the
    // submission carries no replay at all.
    AcceptEveryScore accept;
    Core server{storage, Catalog::Game(), accept};
    const std::string player = CreatePlayer(server, "Unchecked").playerId;
    EXPECT_FALSE(SubmitScore(server, marathon, player, 10, std::nullopt).verified);
    EXPECT_EQ(storage.EntryOf(marathon.id, player)->score, 10);
}

}  // namespace
