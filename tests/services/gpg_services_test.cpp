/*
 * Checks the GPGServices facade at three depths: its identifier fields alone, its calls against a
 * scripted client, and its effects in a running game. The scripted client records each request and
 * holds its answer until it is pumped or frames run, so tests set the answer first, make the call,
 * then let the answer arrive. The last fixture flies a real marathon to see which score reports
 * carry the flight's replay.
 */
#include "services/gpg_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "doubles/scripted_games.h"
#include "platform/base/log.h"
#include "replay/replay_fixture.h"
#include "services/gpgs_ids.h"
#include "support/game_fixture.h"
#include "support/log_lines.h"

namespace {

using Args = std::vector<std::string>;

TEST(GpgServicesIdsTest, EveryIdentifierFieldHoldsItsConstant) {
    // The first read of a field, before any other use of the class here, finds its value.
    EXPECT_EQ(GPGServices::attempts2, GPGSIds::achievement_that_was_easy);
    // The reference binds to the facade's own field, so the loop compares the field itself with
    // the constant and not a copy of it.
    struct Case {
        const std::string& field;
        const char* constant;
    } cases[] = {
        {GPGServices::attempts50, GPGSIds::achievement_never_give_up},
        {GPGServices::attempts2, GPGSIds::achievement_that_was_easy},
        {GPGServices::attempts10, GPGSIds::achievement_almost_a_decade},
        {GPGServices::attempts100, GPGSIds::achievement_spider_in_me},
        {GPGServices::attempts1, GPGSIds::achievement_just_got_lucky},
        {GPGServices::TarvelChamp_LB, GPGSIds::leaderboard_tarvel_champion},
        {GPGServices::MarathonChamp_LB, GPGSIds::leaderboard_marathon_1__17},
        {GPGServices::Marathon17_32_LB, GPGSIds::leaderboard_marathon_17__32},
        {GPGServices::Marathon33_48_LB, GPGSIds::leaderboard_marathon_33__48},
        {GPGServices::TarvelCasualChamp_LB, GPGSIds::leaderboard_tarvel_champion__easy},
        {GPGServices::MarathonCasualChamp_LB, GPGSIds::leaderboard_marathon__easy},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.field, c.constant);
        EXPECT_FALSE(c.field.empty());
    }
    EXPECT_EQ(&GPGServices::Instance(), &GPGServices::Instance());
}

/// The facade over the scripted games client.
class GpgServicesTest : public ::testing::Test {
protected:
    // The facade is a single shared object that outlives each test, while the scripted client is a
    // member of the fixture. The pointer is installed here and cleared in TearDown, before that
    // member is destroyed.
    void SetUp() override { UseGames(&games); }
    void TearDown() override { UseGames(nullptr); }

    GPGServices& gpg = GPGServices::Instance();
    ScriptedGames games;
    Log::Capture log;
};

TEST_F(GpgServicesTest, SignedOutMakesNoCallAndLogsNothing) {
    EXPECT_FALSE(gpg.Authenticated());
    gpg.SubmitScoreToGPG(GPGServices::TarvelChamp_LB, 393);
    gpg.UnlockAchievement(GPGServices::attempts1);
    gpg.ShowLeaderboardUI();
    gpg.ShowAchievementsUI();
    // Pumping gives an answer the chance to arrive, so the empty call list and log also cover
    // anything that would have come late.
    games.Pump();
    EXPECT_TRUE(games.Calls().empty());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(gpg.Authenticating());
}

TEST_F(GpgServicesTest, ScoresAreWidenedWithTheirSignAndTheAnswerIsLogged) {
    // The extremes and a negative score guard the conversion to a wider type. If -3 passed through
    // an unsigned 32-bit value it would be reported as 4294967293, and the text comparison would
    // fail.
    struct Case {
        int score;
        bool taken;
        const char* reported;
        const char* logged;
    } cases[] = {
        {393, true, "393", "[info] Submit Score for Leaderboard success!"},
        {-3, true, "-3", "[info] Submit Score for Leaderboard success!"},
        {INT_MIN, false, "-2147483648", "[info] Submit Score for Leaderboard Failed!"},
        {INT_MAX, false, "2147483647", "[info] Submit Score for Leaderboard Failed!"},
    };
    games.SetSignedIn(true);
    EXPECT_TRUE(gpg.Authenticated());
    for (const Case& c : cases) {
        // Cleared for each case so that the log holds exactly the one line this answer produces.
        log.Clear();
        games.SetAnswer("report score", c.taken);
        gpg.SubmitScoreToGPG(GPGServices::MarathonChamp_LB, c.score);
        EXPECT_TRUE(log.Entries().empty()) << "the answer comes later";
        games.Pump();
        EXPECT_EQ(games.Calls().back().op, "report score");
        EXPECT_EQ(games.Calls().back().args, (Args{c.reported, GPGServices::MarathonChamp_LB}));
        EXPECT_EQ(Lines(log), std::vector<std::string>{c.logged});
    }
}

// The log line is the same for an accepted and a refused report, so it can't be used to tell
// whether the service took the achievement. The argument 100 is the full progress, sent in one
// step.
TEST_F(GpgServicesTest, AchievementsAreReportedCompleteAndLoggedWhateverTheAnswer) {
    games.SetSignedIn(true);
    for (bool taken : {true, false}) {
        games.SetAnswer("report progress", taken);
        gpg.UnlockAchievement(GPGServices::attempts10);
        games.Pump();
        EXPECT_EQ(games.Calls().back().op, "report progress");
        EXPECT_EQ(games.Calls().back().args, (Args{GPGServices::attempts10, "100"}));
    }
    EXPECT_EQ(games.Count("report progress"), 2);  // a repeat reports again
    EXPECT_EQ(Lines(log),
              (std::vector<std::string>{"[info] Unlocked Achievement: " + GPGServices::attempts10,
                                        "[info] Unlocked Achievement: " + GPGServices::attempts10}));
}

TEST_F(GpgServicesTest, ScreensOpenOnlyWhenSignedIn) {
    gpg.ShowLeaderboardUI();
    gpg.ShowAchievementsUI();
    games.SetSignedIn(true);
    gpg.ShowLeaderboardUI();
    gpg.ShowAchievementsUI();
    // The list holds just the second pair of calls, which shows that the requests made while
    // signed out were dropped and not kept for later.
    EXPECT_EQ(games.Ops(), (std::vector<std::string>{"show leaderboards", "show achievements"}));
}

/// The sign-in answer reaches the menu of a real run.
class GpgServicesLoginTest : public GameFixture {};

TEST_F(GpgServicesLoginTest, LoginShowsTheSignInButtonOnlyWhenRefused) {
    Launch();
    Frames(10);  // the start-up sign-in and what follows it are done
    // The order makes the button change both ways: shown by a refusal, hidden by an acceptance,
    // then shown again.
    for (bool accepted : {false, true, false}) {
        games.SetAnswer("sign in", accepted);
        // Start-up has already signed in and opened a saved game, so the checks compare against
        // counts taken just before the call. The request itself goes out within LoginToGPG, and
        // the frames that follow deliver the answer.
        const int signIns = games.Count("sign in");
        const int opens = games.Count("open");
        GPGServices::Instance().LoginToGPG();
        EXPECT_EQ(games.Count("sign in"), signIns + 1);
        Frames(2);
        EXPECT_EQ(gui().gpgLoginButton->ActiveSelf(), !accepted) << "accepted " << accepted;
        EXPECT_EQ(games.Count("open"), opens) << "no cloud load follows";
    }
}

}  // namespace

/// A marathon flown in the real game by the pilot, its flight kept in memory.
class MarathonHeightTest : public ReplayFixture {
protected:
    void SetUp() override {
        ReplayFixture::SetUp();
        // The facade sends no score while signed out, so the client must count as signed in before
        // the flight ends.
        games.SetSignedIn(true);
    }
    /// A marathon of stage 1 at EASY, flown a while and then into an obstacle.
    void FlyMarathon() {
        Launch();
        // The stage is chosen before the flight begins. The flight then lasts 300 frames before
        // the pilot heads for a crash, which leaves a height above zero to report.
        hub().stageManager->CurrentMarathonStage = 1;
        BeginFlight(1, Mode::MARATHON);
        FlyFrames(60 * 5);
        ASSERT_TRUE(Fly(Pilot::Goal::Crash));
        ASSERT_EQ(hub().rocketState(), RocketState::FINISH_MARATHON);
    }
};

TEST_F(MarathonHeightTest, AMarathonHeightIsReportedWithTheReplayOfTheFlightThatClimbedIt) {
    FlyMarathon();
    const std::string& board = GPGServices::MarathonCasualChamp_LB;
    // Asserting exactly one report first also guarantees that the search below finds an element
    // before its result is dereferenced.
    ASSERT_EQ(games.Count("report score"), 1) << ::testing::PrintToString(games.Ops());
    const GamesCall& report = *std::find_if(games.Calls().begin(), games.Calls().end(),
                                            [](const GamesCall& call) { return call.op == "report score"; });
    ASSERT_EQ(report.args, (Args{std::to_string(hub().rocketDistance), board}));
    // A height of zero would let the comparisons pass without showing that the flight's climb was
    // reported.
    ASSERT_GT(hub().rocketDistance, 0);

    // The replay is taken from what the client received with the score and decoded again, so the
    // comparison with the flown one covers the whole round trip.
    const ReplayRead read = ReadReplay(games.ScoreReplay(board));
    ASSERT_TRUE(read.replay) << read.message;
    EXPECT_EQ(*read.replay, *Flown()) << "the flight just flown, whole";
    EXPECT_EQ(read.replay->mode, Replay::Mode::Marathon);
    EXPECT_EQ(read.replay->ending.height, hub().rocketDistance);
}

// Each case breaks one condition for attaching the replay. After a flight of height 120, for
// example, 121 on the marathon board has the wrong number, and 120 on the progress board has the
// right number in the wrong place.
TEST_F(MarathonHeightTest, AScoreNoFlightClimbedGoesAlone) {
    FlyMarathon();
    const std::int32_t height = hub().rocketDistance;
    struct Case {
        const char* what;
        const std::string& board;
        std::int32_t score;
    } cases[] = {
        {"a height the flight did not climb", GPGServices::MarathonCasualChamp_LB, height + 1},
        {"a progress score of the same number", GPGServices::TarvelCasualChamp_LB, height},
    };
    for (const Case& c : cases) {
        // The marathon board already received the flight's own report with its replay, so the
        // first case also shows that a later score doesn't inherit it.
        GPGServices::Instance().SubmitScoreToGPG(c.board, c.score);
        EXPECT_EQ(games.Calls().back().args, (Args{std::to_string(c.score), c.board})) << c.what;
        EXPECT_EQ(games.ScoreReplay(c.board), "") << c.what;
    }
}
