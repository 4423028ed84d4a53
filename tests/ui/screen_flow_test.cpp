/*
 * Starts the game for each test, moves it between screens with SetGameState, and checks what
 * follows: panels, stars, sounds, stored attempts, scene loads and calls to the games service.
 * Level, stage and attempt counter are set before the state changes, because entering the state
 * acts on them. Most panels are checked at once, while scene loads and timed waits need frames to
 * run, at 60 to the second. IsUnlocked answers true while a level is still closed, so the
 * expectations on it read the other way round.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/game_constants.h"
#include "platform/engine/widgets.h"
#include "progress/game_utils.h"
#include "progress/stage_manager.h"
#include "services/gpg_services.h"
#include "support/game_fixture.h"

namespace {

using GameState = GameMaster::GameState;
using RocketState = GameMaster::RocketState;

class ScreenFlowTest : public GameFixture {
protected:
    // Launching here means that whatever a test stores later reaches a game that is already
    // running.
    void SetUp() override {
        GameFixture::SetUp();
        Launch();
    }
    StageManager& stages() { return *hub().stageManager; }
    bool Shown(SceneObject* object) { return object->ActiveInHierarchy(); }
    // Each shown star adds 1, so the sum runs from 0 to 3 but does not tell which stars they are.
    int StarsShown() { return Shown(gui().star1) + Shown(gui().star2) + Shown(gui().star3); }
    // The counter is stored before WON is entered, since the win screen takes its stars and labels
    // from it. Level and stage are not matched against each other, which lets a test win level 17
    // as stage 1 and so go past that stage's end.
    void WinWithAttempts(int level, int stage, int attempts) {
        hub().CurrentLevel = level;
        hub().CurrentStage = stage;
        settings->SetInt(GameUtils::AttemptsKey(level), attempts);
        hub().SetGameState(GameState::WON);
    }
};

// The cases sit on the edges of the star bands: 1 and 2 attempts give three stars, 3 to 5 two, 6
// to 15 one, and 16 none.
TEST_F(ScreenFlowTest, StarsFollowTheAttemptCounter) {
    struct Case {
        int attempts, stars;
    } cases[] = {{1, 3}, {2, 3}, {3, 2}, {5, 2}, {6, 1}, {15, 1}, {16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attempts << " attempts");
        WinWithAttempts(1, 1, c.attempts);
        EXPECT_EQ(StarsShown(), c.stars);
        // The count alone would accept two stars with the first one dark; this makes them fill
        // from star1 upwards.
        EXPECT_TRUE(Shown(gui().star1) == (c.stars >= 1) && Shown(gui().star2) == (c.stars >= 2));
        EXPECT_EQ(gui().attemptsLabel->text, "Attempts : " + std::to_string(c.attempts));
        EXPECT_EQ(gui().attemptsSoonLabel->text, "Attempts : " + std::to_string(c.attempts));
        EXPECT_EQ(gui().levelLabel->text, "Level 1 cleared !");
        EXPECT_TRUE(IsPanelShown(gui().WONPanel));
        EXPECT_FALSE(stages().IsUnlocked(2, 1));  // the next level opens, whatever the stars
    }
    // The best stars stay: 3 from the first win, though the last earned none.
    EXPECT_EQ(stages().GetStage(1)->levels.at(1).starsCollected, 3);
}

TEST_F(ScreenFlowTest, TheMainMenuAndAWinStopTheInFlightLoop) {
    struct Case {
        const char* name;
        std::function<void()> set;
    } cases[] = {
        {"MAIN", [this] { hub().SetGameState(GameState::MAIN); }},
        {"WON", [this] { WinWithAttempts(3, 1, 1); }},
        {"WON past the stage", [this] { WinWithAttempts(17, 1, 1); }},
    };
    for (const Case& c : cases) {
        // Showing the HUD starts the loop again for each case. Without the assertion after it, a
        // loop that never played would pass as stopped.
        gui().ShowHUDPanel();
        ASSERT_TRUE(gui().ingameLoop->IsPlaying());
        c.set();
        EXPECT_FALSE(gui().ingameLoop->IsPlaying()) << c.name;
    }
}

TEST_F(ScreenFlowTest, WinningLevelSixteenThenNextLoadsLevelSeventeenOfStageTwo) {
    WinWithAttempts(16, 1, 1);
    // Level 17 is asked for under stage 2, and false means the win has opened it.
    EXPECT_FALSE(stages().IsUnlocked(17, 2));
    auto loads = engine->SceneLoads();
    hub().SetGameState(GameState::NEXTLEVEL);
    EXPECT_EQ(hub().CurrentLevel, 17);
    EXPECT_EQ(hub().CurrentStage, 2);
    EXPECT_TRUE(IsPanelShown(gui().HUDPanel));
    // The count and the active scene are compared after a frame has run, as the load shows up
    // there.
    engine->RunFrame();
    EXPECT_EQ(engine->SceneLoads(), loads + 1);
    EXPECT_EQ(engine->ActiveSceneName(), GameConstants::SCENE_GAME);
    // The fallback of -1 tells a counter that was never stored from one set to 1.
    EXPECT_EQ(settings->GetInt(GameUtils::AttemptsKey(17), -1), 1);
}

TEST_F(ScreenFlowTest, WinningLevelFortyEightThenNextShowsComingSoonAndLoadsNothing) {
    WinWithAttempts(48, 3, 4);
    EXPECT_TRUE(IsPanelShown(gui().WONPanel));
    auto loads = engine->SceneLoads();
    hub().SetGameState(GameState::NEXTLEVEL);
    // The level still moves on to 49 although stage 3 ends at 48, and the stage stays at 3.
    EXPECT_EQ(hub().CurrentLevel, 49);
    EXPECT_EQ(hub().CurrentStage, 3);
    EXPECT_TRUE(IsPanelShown(gui().SoonPanel));
    // Gives a load that was wrongly asked for the frame it needs to show up in the count.
    engine->RunFrame();
    EXPECT_EQ(engine->SceneLoads(), loads);
}

TEST_F(ScreenFlowTest, SwitchesOffSilenceWhatTheyGovern) {
    for (int off : {0, 2}) {  // only 1 is on
        SCOPED_TRACE(testing::Message() << "switches at " << off);
        settings->SetInt(GameConstants::PREF_MUSIC, off);
        settings->SetInt(GameConstants::PREF_AUDIO, off);
        // The menu loop may still play from the launch, so it is stopped before the log is
        // cleared; the log then holds only calls made under the new switches.
        gui().mainLoop->Stop();
        audio().ClearCalls();
        hub().SetGameState(GameState::MAIN);
        WinWithAttempts(1, 1, 1);
        hub().GAMEMODE = GameMaster::GameMode::MARATHON;
        hub().SetGameState(GameState::MARATHON_OVER);
        // 150 frames are 2.5 seconds, enough to pass the two-second marathon wait. The panel check
        // below proves the result came up, so the silence covers that screen too.
        Frames(150);
        EXPECT_TRUE(IsPanelShown(gui().MarathonPanel));
        for (const AudioCall& call : audio().Calls()) EXPECT_FALSE(call.play) << call.source << " played";
        // Back to LEVELS, so that the win in the second pass is not made in marathon mode.
        hub().GAMEMODE = GameMaster::GameMode::LEVELS;
    }
}

TEST_F(ScreenFlowTest, TheWinJingleFollowsTheMusicSwitchAndThePanelSoundTheSoundSwitch) {
    struct Case {
        int music, audio;
    } cases[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "music " << c.music << ", sound " << c.audio);
        settings->SetInt(GameConstants::PREF_MUSIC, c.music);
        settings->SetInt(GameConstants::PREF_AUDIO, c.audio);
        // Both sources are silenced first, or a sound left from the previous case would count as
        // played by this win.
        gui().winAudio->Stop();
        gui().WONPanel->Get<AudioSource>()->Stop();
        WinWithAttempts(1, 1, 1);
        EXPECT_EQ(gui().winAudio->IsPlaying(), c.music == 1);
        EXPECT_EQ(gui().WONPanel->Get<AudioSource>()->IsPlaying(), c.audio == 1);
    }
}

TEST_F(ScreenFlowTest, TheMainMenuWithMusicOffStopsTheMenuLoop) {
    ASSERT_TRUE(gui().mainLoop->IsPlaying());
    settings->SetInt(GameConstants::PREF_MUSIC, 0);
    hub().SetGameState(GameState::MAIN);
    EXPECT_FALSE(gui().mainLoop->IsPlaying());
    settings->SetInt(GameConstants::PREF_MUSIC, 1);
    // Storing the switch is followed by entering MAIN again, and the loop is checked only after
    // that.
    hub().SetGameState(GameState::MAIN);
    EXPECT_TRUE(gui().mainLoop->IsPlaying());
}

TEST_F(ScreenFlowTest, AWinPastAStagesLastLevelShowsComingSoonAndOpensNothing) {
    WinWithAttempts(17, 1, 2);  // a level past stage 1's last, flown as stage 1
    EXPECT_TRUE(IsPanelShown(gui().SoonPanel));
    EXPECT_FALSE(IsPanelShown(gui().WONPanel));
    EXPECT_EQ(gui().attemptsSoonLabel->text, "Attempts : 2");
    EXPECT_TRUE(stages().IsUnlocked(18, 2)) << "no level after it opens";
}

TEST_F(ScreenFlowTest, AWinThatOpensALevelSendsTheProgressScoreAtOnce) {
    games.SetSignedIn(true);
    stages().gameDifficulty = StageManager::Difficulty::NORMAL;
    WinWithAttempts(2, 1, 3);  // level 2 at the third attempt: (150 - 3) x 2
    // Guards the loop below, which would check nothing if no score had been sent.
    ASSERT_EQ(games.Count("report score"), 1);
    EXPECT_EQ(games.Calls().back().op, "open") << "then the cloud save";
    for (const GamesCall& call : games.Calls()) {
        if (call.op == "report score") {
            EXPECT_EQ(call.args, (std::vector<std::string>{"294", GPGServices::TarvelChamp_LB}));
        }
    }
    // A win past the stage opens nothing, and sends nothing.
    WinWithAttempts(17, 1, 1);
    // The log is not cleared in between, so an unchanged total of 1 means the second win sent
    // none.
    EXPECT_EQ(games.Count("report score"), 1);
}

TEST_F(ScreenFlowTest, PauseDuringTheMarathonWaitHoldsTheResultBack) {
    hub().rocketDistance = 321;
    hub().SetGameState(GameState::MARATHON_OVER);
    Frames(60);  // one second of the two
    engine->SetTimeScale(0);
    // Ten seconds' worth of frames at time scale 0 must add nothing to the wait.
    Frames(600);
    EXPECT_FALSE(IsPanelShown(gui().MarathonPanel));
    engine->SetTimeScale(1);
    // 60 + 55 = 115 unpaused frames are about 1.92 seconds, just short of two; the 10 after them
    // make 125, about 2.08 seconds.
    Frames(55);
    EXPECT_FALSE(IsPanelShown(gui().MarathonPanel));
    Frames(10);
    EXPECT_TRUE(IsPanelShown(gui().MarathonPanel));
    EXPECT_EQ(gui().heightLabel->text, "321 m");
}

TEST_F(ScreenFlowTest, RetryOutsideTheGameSceneLoadsNothing) {
    ASSERT_EQ(engine->ActiveSceneName(), GameConstants::SCENE_MAIN);
    auto loads = engine->SceneLoads();
    hub().SetGameState(GameState::RETRY);
    // A tenth of a second is 6 frames: after 3 the HUD must still be hidden, after 3 + 5 = 8 it
    // must be shown.
    Frames(3);
    EXPECT_FALSE(IsPanelShown(gui().HUDPanel));
    Frames(5);
    EXPECT_TRUE(IsPanelShown(gui().HUDPanel));
    EXPECT_EQ(engine->SceneLoads(), loads);
}

TEST_F(ScreenFlowTest, RetryInTheGameSceneReloadsItAfterATenthOfASecond) {
    hub().SetGameState(GameState::STARTGAME);
    // The game scene becomes active in this frame; a retry before it would still count as made
    // outside the game.
    engine->RunFrame();
    ASSERT_EQ(engine->ActiveSceneName(), GameConstants::SCENE_GAME);
    // Taken after the first load, so the + 1 below is the retry's own.
    auto loads = engine->SceneLoads();
    hub().SetGameState(GameState::RETRY);
    EXPECT_FALSE(gui().ingameLoop->IsPlaying());
    Frames(8);
    EXPECT_EQ(engine->SceneLoads(), loads + 1);
    EXPECT_TRUE(IsPanelShown(gui().HUDPanel));
}

TEST_F(ScreenFlowTest, StartGameResetsTheAttemptsAndLoadsTheGameScene) {
    hub().CurrentLevel = 5;
    // 9 differs from the expected 1, so the check fails if the counter is left alone.
    settings->SetInt(GameUtils::AttemptsKey(5), 9);
    hub().SetGameState(GameState::STARTGAME);
    EXPECT_EQ(settings->GetInt(GameUtils::AttemptsKey(5), -1), 1);
    EXPECT_FALSE(gui().mainLoop->IsPlaying());
    EXPECT_TRUE(gui().ingameLoop->IsPlaying());
    engine->RunFrame();
    EXPECT_EQ(engine->ActiveSceneName(), GameConstants::SCENE_GAME);
}

}  // namespace
