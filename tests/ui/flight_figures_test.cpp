// Where the player stands, on the screens over a frozen flight, and the marathon's new best.
#include "ui/flight_figures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "flight/flight_fixture.h"
#include "platform/engine/widgets.h"
#include "progress/game_utils.h"
#include "services/gpg_services.h"
#include "ui/hud_readout.h"

namespace {

class FlightFiguresTest : public FlightFixture {
protected:
    // The name must belong to an existing label, as the result is used unchecked. The reference is
    // to the label's live text, so read it before running another frame.
    const std::string& Text(const char* label) { return engine->Widgets().FindLabel(label)->text; }
    /// Flies the empty sky for a while, so the rocket has climbed.
    void Climb(int steps) {
        EmptySky();
        Steps(steps);
    }
};

TEST_F(FlightFiguresTest, ThePauseAndTheCrashScreensTellTheLevelTheAttemptTheHeightAndTheWay) {
    StartFlight(7);
    // Stored after StartFlight, so this is the count in place when the pause screen is filled. The
    // number is that of the running attempt: 4 shows as ATTEMPT 4.
    settings->SetInt(GameUtils::AttemptsKey(7), 4);  // three crashes before
    Climb(120);
    gui().OnPauseClicked();
    Frames(1);
    // Height counts from the spawn point, not from the world's zero, and is read after the pause
    // so that it matches what the panel was filled from. The label drops the fraction: 12.7 shows
    // as "12 m".
    const float y =
        RocketObject().transform().Position().y - Controller().RocketSpawnPoint->transform().Position().y;
    const int percent = static_cast<int>(LevelProgress(hub()) * 100);
    // Without some climb the comparisons below would hold trivially at 0 %.
    ASSERT_GT(percent, 0);
    EXPECT_EQ(Text("PausePanelStanding"), "LEVEL 7   ATTEMPT 4");
    EXPECT_EQ(Text("PausePanelClimb"), std::to_string(static_cast<int>(std::floor(y))) + " m   " +
                                           std::to_string(percent) + " % of the way");
    EXPECT_EQ(Text("PausePanelKeys"), "P resume   R restart the level");
    // The bar carries the fraction uncut while the label truncates it: 0.237 reads "23 %" but
    // stays 0.237 here.
    EXPECT_FLOAT_EQ(engine->Widgets().Find<ProgressBar>("PausePanelProgress")->value, LevelProgress(hub()));

    gui().OnResumeClicked();
    hub().SetRocketState(RocketState::PAUSE);  // a crash, and its screen a second later
    Frames(70);
    ASSERT_TRUE(IsPanelShown(gui().RetryPanel));
    // Still 4 after the crash: the screen names the attempt that has just ended, not the one a
    // retry would begin.
    EXPECT_EQ(Text("RetryPanelStanding"), "LEVEL 7   ATTEMPT 4");
    EXPECT_EQ(Text("RetryPanelKeys"), "R retry");
}

TEST_F(FlightFiguresTest, AMarathonsPauseTellsItsStageAndTheClimbBesideTheBest) {
    games.SetSignedIn(true);
    games.SetBest(GPGServices::MarathonCasualChamp_LB, 140);
    // Sign-in and best are set before this line because the board is asked as the marathon starts.
    // The 3 does not reach the heading, which names the marathon's stage instead.
    StartFlight(3, Mode::MARATHON);
    Climb(30);
    Frames(3);  // the service's answer
    gui().OnPauseClicked();
    Frames(1);
    EXPECT_EQ(Text("PausePanelStanding"), "MARATHON   STAGE 1");
    EXPECT_EQ(Text("PausePanelClimb"), std::to_string(hub().rocketDistance) + " m climbed   best 140 m");
    EXPECT_EQ(Text("PausePanelKeys"), "P resume   R start again");
    EXPECT_FALSE(engine->Widgets().IsShown("PausePanelProgress"));
}

TEST_F(FlightFiguresTest, TheMarathonResultMarksANewBestOnlyAboveTheBestKnownBeforeIt) {
    const std::string key = MarathonBestMark::BestKey(GPGServices::MarathonCasualChamp_LB);
    // A mark needs a climb strictly above the larger of the two bests known beforehand. With 60
    // kept and 100 on the board, 120 beats 100 and is kept. With nothing kept and 100 on the
    // board, 90 earns no mark and is not stored either, although it exceeds the device's 0.
    struct Case {
        const char* what;
        int kept;                           // on this device, 0 for none
        std::optional<std::int64_t> board;  // the service's, signed in
        int climbed;
        bool mark;
        int keptAfter;
    } cases[] = {
        {"a first marathon", 0, std::nullopt, 50, true, 50},
        {"below this device's best", 80, std::nullopt, 50, false, 80},
        {"above this device's best", 80, std::nullopt, 81, true, 81},
        {"equal to the best", 80, std::nullopt, 80, false, 80},
        {"below the board's best", 0, 100, 90, false, 0},
        {"above the board's best", 60, 100, 120, true, 120},
    };
    Launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings->SetInt(key, c.kept);
        games.SetSignedIn(c.board.has_value());
        if (c.board) games.SetBest(GPGServices::MarathonCasualChamp_LB, *c.board);
        BeginFlight(2, Mode::MARATHON);
        Frames(3);  // the board's best, asked as the marathon starts
        // No frame runs between setting the distance and showing the panel, so the result is
        // judged on exactly this number.
        hub().rocketDistance = c.climbed;
        gui().HideAllAndShow(gui().MarathonPanel);
        EXPECT_EQ(engine->Widgets().IsShown("newBestLabel"), c.mark);
        EXPECT_EQ(settings->GetInt(key, 0), c.keptAfter);
        // Back to the menu before the next row, so that its flight starts anew and asks the board
        // again.
        hub().SetGameState(GameState::MAIN);
        Frames(2);
    }
}

}  // namespace
