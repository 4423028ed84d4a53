// The REPLAYS screen over a real folder of kept flights: listed newest first with their level,
// difficulty, outcome and date, a page at a time, and watched from their row.
#include "ui/replays_screen.h"

#include <gtest/gtest.h>

#include <thread>

#include "flight/flight_fixture.h"
#include "flight/pilot.h"
#include "platform/engine/widgets.h"
#include "replay/replay_folder.h"
#include "support/log_lines.h"
#include "support/temp_folder.h"

namespace {

// A flight fixture whose flights are kept in a temporary folder. The folder takes the place of the
// current replay keeper for the length of a test, and its Pump is run with the engine's input.
class ReplaysScreenTest : public FlightFixture {
protected:
    void SetUp() override {
        FlightFixture::SetUp();
        // The engine and the game come from the base SetUp, so that runs first. The former keeper
        // is remembered for TearDown.
        before_ = UseReplays(&folder);
        engine->AddInputPump([this] { folder.Pump(); });
    }
    void TearDown() override {
        // The game is taken down while the folder is still the keeper, and only then is the former
        // one put back, so nothing in the teardown meets a different keeper.
        FlightFixture::TearDown();
        UseReplays(before_);
    }
    const std::string& Text(const std::string& label) { return engine->Widgets().FindLabel(label)->text; }
    bool Shown(const std::string& name) { return engine->Widgets().IsShown(name); }

    // The order matters: folder takes its path from dir, and since members are destroyed in
    // reverse, it is gone before the directory under it.
    TempFolder dir;
    ReplayFolder folder{dir.Path() / "replays"};

private:
    ReplayKeeper* before_ = nullptr;
};

TEST_F(ReplaysScreenTest, ListsTheKeptFlightsAndWatchesTheOneChosen) {
    StartFlight(1);
    ASSERT_TRUE(Pilot(*engine, Pilot::Goal::Finish).FlyUntilLanded(60 * 240));
    ASSERT_EQ(hub().gameState(), GameState::WON);
    const std::shared_ptr<const Replay> flown = folder.JustFlown();
    // Checked here because its ending is read further down to recognise the right flight in the
    // log.
    ASSERT_TRUE(flown);
    gui().OnMainMenuClicked();
    Frames(2);

    Click("OnShowReplaysClicked");
    ASSERT_TRUE(IsPanelShown(gui().ReplaysPanel));
    EXPECT_FALSE(IsPanelShown(gui().MainPanel));
    // The level's best and its last won, both this flight; the same moment, so by name.
    EXPECT_EQ(Text("ReplayTitle1"), "LEVEL 1   EASY   best");
    EXPECT_EQ(Text("ReplayTitle2"), "LEVEL 1   EASY   last won");
    // rfind from position 0 tests only the beginning of the text. It stops after "20", the start
    // of the year, so the test does not depend on the day it runs.
    EXPECT_EQ(Text("ReplayDetail1").rfind("won at attempt 1   20", 0), 0u) << Text("ReplayDetail1");
    EXPECT_FALSE(Shown("ReplayRow3"));
    EXPECT_FALSE(Shown("ReplaysNext")) << "one page";

    Click("ReplayWatch1");
    // The end of the watching is recognised by a log line with the same ending as the flight
    // flown, so a replay that ended differently would not satisfy the wait.
    ASSERT_TRUE(engine->RunUntil(
        [&] { return Logged(log, Log::Level::Info, "Watched the flight: " + DescribeEnding(flown->ending)); },
        120));
    EXPECT_TRUE(IsPanelShown(gui().ReplaysPanel)) << "back where the player was";

    engine->ReleaseKey(Key::Back);
    Frames(2);
    EXPECT_TRUE(IsPanelShown(gui().MainPanel)) << "the back key leads to the menu";
    EXPECT_FALSE(IsPanelShown(gui().ReplaysPanel));
    EXPECT_FALSE(engine->QuitRequested());
}

TEST_F(ReplaysScreenTest, PagesThroughMoreFlightsThanARowEachAndSaysWhenThereAreNone) {
    Launch();
    Frames(2);
    Click("OnShowReplaysClicked");
    EXPECT_EQ(Text("ReplaysNote"), "No flights kept yet: win a level and it is here");
    EXPECT_FALSE(Shown("ReplayRow1"));
    // The replays screen is left by the same command as the settings. It is opened again after the
    // flights are kept, so that it lists them.
    Click("OnBackFromSettings");

    for (int level = 1; level <= 4; ++level) {  // eight files: two a level
        auto r = std::make_shared<Replay>();
        r->build = ThisBuild();
        r->level = level;
        r->ending.won = true;
        // The numbers agree with each other: one run of 101 frames of a sixtieth of a second,
        // matching the 101 frames of the ending.
        r->ending.steps = 100;
        r->ending.frames = 101;
        r->frames = {{101, 1.0f / 60, 1}};
        folder.Keep(r);
    }
    Click("OnShowReplaysClicked");
    EXPECT_EQ(Text("ReplaysNote"), "Page 1 of 2");
    // Eight entries at six rows a page make two pages, the second with rows 1 and 2 only. The
    // buttons are hidden at the ends here, not dimmed as on the level grid.
    EXPECT_TRUE(Shown("ReplayRow6"));
    EXPECT_FALSE(Shown("ReplaysPrevious"));
    Click("ReplaysNext");
    EXPECT_EQ(Text("ReplaysNote"), "Page 2 of 2");
    EXPECT_TRUE(Shown("ReplayRow2"));
    EXPECT_FALSE(Shown("ReplayRow3"));
    EXPECT_FALSE(Shown("ReplaysNext"));
    Click("ReplaysPrevious");
    EXPECT_EQ(Text("ReplaysNote"), "Page 1 of 2");
    // Waits for the folder to finish its work, but for ten seconds at most, so a write that hangs
    // fails the test instead of blocking it.
    ASSERT_EQ(folder.Flush(std::chrono::steady_clock::now() + std::chrono::seconds(10)), "");
}

}  // namespace
