// The seam a replay check plugs into: the core asks it before it ranks a score.
#include "server/core/score_check.h"

#include <gtest/gtest.h>

#include "server/core/core_leaderboards.h"
#include "server/core/core_players.h"
#include "server/core/refusal.h"
#include "server/store/schema.h"
#include "server/store/sql_storage.h"
#include "support/temp_folder.h"

namespace {

/// A check that answers what the test says (or turns the score down) and keeps what it was shown.
class ScriptedCheck final : public ScoreCheck {
public:
    ScoreVerdict verdict = ScoreVerdict::Unverified;
    bool turnDown = false;
    // Check is const, so everything it records about a claim has to be mutable.
    mutable int calls = 0;
    mutable std::int64_t lastScore = 0;
    mutable std::optional<Bytes> lastReplay;
    mutable bool lastImproves = false;

    ScoreVerdict Check(const ScoreClaim& claim) const override {
        // The claim is recorded before the throw, so a submission that is turned down still counts
        // as a call and leaves its score and replay to be looked at.
        ++calls;
        lastScore = claim.score;
        lastReplay = claim.replay;
        lastImproves = claim.improves;
        if (turnDown) throw Refusal(RefusalKind::Unprocessable, "turned down");
        return verdict;
    }
};

class ScoreCheckSeam : public ::testing::Test {
protected:
    void SetUp() override { MigrateSchema(storage.Engine(), 0); }

    // The order of these members matters: the database lies inside the folder and the core is
    // built on the storage and the check. Members are destroyed in reverse, so the core goes first
    // and the folder last.
    TempFolder folder;
    SqlStorage storage{OpenSqlite((folder.Path() / "core.db").string(), 2)};
    ScriptedCheck check;
    Core core{storage, Catalog::Game(), check};
    // The board is picked by its position in the catalogue, so reordering the boards there changes
    // which one these tests use.
    const Board& marathon = Catalog::Game().Boards()[2];
};

TEST_F(ScoreCheckSeam, IsAskedBeforeAScoreIsRankedAndDecidesIt) {
    const std::string player = CreatePlayer(core, "Checked").playerId;
    const Bytes replay{1, 2, 3};

    const SubmissionResult unverified = SubmitScore(core, marathon, player, 300, replay);
    EXPECT_EQ(check.calls, 1);
    EXPECT_EQ(check.lastScore, 300);
    EXPECT_EQ(check.lastReplay, replay);
    EXPECT_TRUE(check.lastImproves) << "a first score beats no best";
    EXPECT_FALSE(unverified.verified);
    EXPECT_EQ(unverified.rank, 1);

    check.verdict = ScoreVerdict::Verified;
    EXPECT_TRUE(SubmitScore(core, marathon, player, 400, replay).verified);
    // The query names no player or board, so it relies on this test's player being the only one
    // with a score.
    EXPECT_EQ(storage.Engine().RunOne("SELECT verified FROM scores", {}, false).rows.at(0).Int(0), 1);

    check.turnDown = true;
    try {
        SubmitScore(core, marathon, player, 9000, replay);
        ADD_FAILURE() << "a score turned down was taken";
    } catch (const Refusal& refusal) {
        EXPECT_EQ(refusal.Kind(), RefusalKind::Unprocessable);
    }
    // 9000 would have beaten 400, so a best still at 400 shows that the refusal came before
    // anything was stored.
    EXPECT_EQ(storage.EntryOf(marathon.id, player)->score, 400) << "a score turned down ranks nothing";
}

TEST_F(ScoreCheckSeam, AScoreBelowTheBestIsToldSoAndAnsweredWithTheBestsStanding) {
    const std::string player = CreatePlayer(core, "Steady").playerId;
    check.verdict = ScoreVerdict::Verified;
    ASSERT_TRUE(SubmitScore(core, marathon, player, 500, Bytes{1}).verified);

    // With the check now answering Unverified, a verified result for the 200 can only come from
    // the stored 500.
    check.verdict = ScoreVerdict::Unverified;
    const SubmissionResult lower = SubmitScore(core, marathon, player, 200, Bytes{2});
    EXPECT_FALSE(check.lastImproves);
    EXPECT_EQ(lower.best, 500);
    EXPECT_TRUE(lower.verified) << "the answer is about the best, which its replay proved";
    EXPECT_EQ(storage.ReplayOf(marathon.id, player), Bytes{1});
}

TEST_F(ScoreCheckSeam, TakesEveryScoreUnverifiedWhenChecksAreOff) {
    AcceptEveryScore accept;
    // This core has a check of its own but shares the fixture's storage, which is why the entry
    // can be read back there.
    Core server{storage, Catalog::Game(), accept};
    const std::string player = CreatePlayer(server, "Unchecked").playerId;
    EXPECT_FALSE(SubmitScore(server, marathon, player, 10, std::nullopt).verified);
    EXPECT_EQ(storage.EntryOf(marathon.id, player)->score, 10);
}

}  // namespace
