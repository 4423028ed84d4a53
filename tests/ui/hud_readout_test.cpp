// The heads-up readout in real flights: level, attempt and progress in LEVELS mode, the best height
// on the stage's board in MARATHON mode, from the scripted games service.
#include "ui/hud_readout.h"

#include <gtest/gtest.h>

#include "flight/flight_fixture.h"
#include "flight/pilot.h"
#include "platform/engine/widgets.h"
#include "progress/game_utils.h"
#include "services/gpg_services.h"

namespace {

class HudReadoutTest : public FlightFixture {
protected:
    // A reference to the live label: later frames change what it shows, so copy a value that is to
    // be compared across frames.
    const Label& LabelNamed(const char* name) { return *engine->Widgets().FindLabel(name); }
    bool ShownNamed(const char* name) { return engine->Widgets().IsShown(name); }
    float Progress() { return engine->Widgets().Find<ProgressBar>("hudProgress")->value; }
};

TEST_F(HudReadoutTest, ALevelShowsItsNumberItsAttemptAndHowFarTheRocketHasCome) {
    StartFlight(7);
    settings->SetInt(GameUtils::AttemptsKey(7), 4);  // as if three crashes had gone before
    Frames(1);
    EXPECT_TRUE(ShownNamed("hudLevelStrip"));
    EXPECT_FALSE(ShownNamed("heightDisplay"));
    EXPECT_EQ(LabelNamed("hudLevelLabel").text, "LEVEL 7");
    EXPECT_EQ(LabelNamed("hudAttemptLabel").text, "ATTEMPT 4");
    // Near zero but not exactly, as the rocket has already flown a frame.
    EXPECT_LT(Progress(), 0.02f);

    // Flown to the finish by the pilot: the bar only grows, and is full as the finish is reached.
    Pilot pilot(*engine, Pilot::Goal::Finish);
    float last = Progress();
    // The frame limit ends the test even if the pilot never arrives; the state check after the
    // loop then fails.
    for (int frame = 0; frame < 3000 && hub().rocketState() == RocketState::FLYING; ++frame) {
        pilot.Steer();
        engine->RunFrame();
        // The readout goes away once the flight is over, so the loop stops before reading a hidden
        // bar and `last` keeps the final value that was on show.
        if (!ShownNamed("hudProgress")) break;
        EXPECT_GE(Progress(), last);
        last = Progress();
    }
    // Tells a win from the other ways out of the loop, a crash or the frame limit.
    EXPECT_EQ(hub().gameState(), GameState::WON);
    // Compared with 0.95 and not 1 because the last visible frame comes just before the finish.
    EXPECT_GT(last, 0.95f);
}

TEST_F(HudReadoutTest, ARetryCountsTheAttemptOnTheReadout) {
    StartFlight(1);
    hub().SetRocketState(RocketState::PAUSE);  // a crash
    // The retry is what raises the count: the first flight was attempt 1, so the readout now says
    // 2.
    gui().OnRetryButtonClicked();
    Frames(10);
    EXPECT_EQ(LabelNamed("hudAttemptLabel").text, "ATTEMPT 2");
}

TEST_F(HudReadoutTest, AMarathonShowsTheBestOfItsStagesBoardWhenTheServiceHasOne) {
    games.SetSignedIn(true);
    // Three boards get three different numbers, so the text alone reveals which board was read.
    // NORMAL's stage 2 is left without a score on purpose.
    games.SetBest(GPGServices::MarathonCasualChamp_LB, 140);
    games.SetBest(GPGServices::MarathonChamp_LB, 210);
    games.SetBest(GPGServices::Marathon33_48_LB, 95);
    // On EASY the casual board serves whatever the stage; on NORMAL the stage picks the board, 1
    // giving 210 and 3 giving 95.
    struct Case {
        const char* what;
        bool easy;
        int stage;
        bool signedIn, answers;
        const char* best;  // null: nothing shown
    };
    const Case cases[] = {
        {"EASY, any stage", true, 1, true, true, "BEST 140 m"},
        {"NORMAL, stage 1", false, 1, true, true, "BEST 210 m"},
        {"NORMAL, stage 3", false, 3, true, true, "BEST 95 m"},
        {"NORMAL, stage 2: no score yet", false, 2, true, true, nullptr},
        {"signed out", true, 1, false, true, nullptr},
        {"the service fails", true, 1, true, false, nullptr},
    };
    Launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        games.SetSignedIn(c.signedIn);
        games.SetAnswer("load score", c.answers);
        SetDifficulty(c.easy);
        hub().stageManager->CurrentMarathonStage = c.stage;
        // Calls pile up over the rows, so each row compares with the count just before its own
        // flight.
        const int asked = games.Count("load score");
        BeginFlight(1, Mode::MARATHON);
        Frames(3);
        // One request when signed in, even if the service then fails, and none when signed out.
        EXPECT_EQ(games.Count("load score"), asked + (c.signedIn ? 1 : 0));
        EXPECT_FALSE(ShownNamed("hudLevelStrip"));
        EXPECT_TRUE(ShownNamed("heightDisplay"));
        // Without a best the label is hidden altogether, so its text is checked only in the rows
        // that expect one.
        EXPECT_EQ(ShownNamed("hudBestLabel"), c.best != nullptr);
        if (c.best) {
            EXPECT_EQ(LabelNamed("hudBestLabel").text, c.best);
        }
        Frames(20);  // a flight asks once
        EXPECT_EQ(games.Count("load score"), asked + (c.signedIn ? 1 : 0));
    }

    // Climbing past the best shows the new height as the best, in another colour.
    games.SetSignedIn(true);
    // The last row left the service failing; it must answer again for the 140 to arrive.
    games.SetAnswer("load score", true);
    SetDifficulty(true);
    BeginFlight(1, Mode::MARATHON);
    Frames(3);
    // A copy, taken while 140 is still the best, because the label itself is recoloured later.
    const Color before = LabelNamed("hudBestLabel").color;
    hub().rocketDistance = 150;
    Frames(1);
    // The expected text uses the distance as it stands after the frame, since the running flight
    // may have changed the 150 set above.
    EXPECT_EQ(LabelNamed("hudBestLabel").text, "BEST " + std::to_string(hub().rocketDistance) + " m");
    EXPECT_NE(LabelNamed("hudBestLabel").color, before);
}

TEST_F(HudReadoutTest, TheReadoutStaysAtTheTopLeftOfThePauseButton) {
    Launch();
    const Rect pause = engine->Widgets().Find<Button>("PauseButton")->rect;
    int checked = 0;
    for (const auto& o : engine->Objects()) {
        const SceneObject* up = o.get();
        while (up && up != gui().HUDPanel) up = up->Parent();
        // A null `up` means the walk through the parents ended without meeting the HUD panel, so
        // the object lies elsewhere. The panel itself, the pause button and the health bar are
        // exempt from the limits below.
        if (!up || o.get() == gui().HUDPanel || o->Name() == "PauseButton" || o->Name() == "HealthBar") continue;
        for (const Widget* w : o->GetAll<Widget>()) {
            SCOPED_TRACE(o->Name());
            ++checked;
            EXPECT_LE(w->rect.x + w->rect.w, pause.x);
            // Measured from the button's lower edge with 10 to spare: a button at y 20 and 60 high
            // lets a widget reach down to 90.
            EXPECT_LE(w->rect.y + w->rect.h, pause.y + pause.h + 10);
        }
    }
    // Guards against an empty pass: if the walk found no widgets under the HUD, the checks above
    // would never have run.
    EXPECT_GE(checked, 6);
}

}  // namespace
