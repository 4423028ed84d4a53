/*
 * Drives the menus of a launched game by the names of their commands and checks what each command
 * leaves behind. A click or a key release goes through the engine to the interface, which changes
 * the game and rocket states, the mode, the stage manager and the stored settings, and swaps the
 * panels. The tests then read those back, along with the recorded calls to sound, ads and the
 * games service. Tests that loop over a table keep one game for all their cases, so state left by
 * one case reaches the next unless it is set again at the top of the loop.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "build_settings.h"
#include "core/game_constants.h"
#include "platform/engine/widgets.h"
#include "progress/stage_manager.h"
#include "support/game_fixture.h"
#include "ui/toggle_sprite.h"

namespace {

using GameState = GameMaster::GameState;
using RocketState = GameMaster::RocketState;
using GameMode = GameMaster::GameMode;

class MenuCommandsTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Launch();
    }
    StageManager& stages() { return *hub().stageManager; }
    // Follows the key's path through the engine; the frame is what delivers it.
    // Widgets().QueueBack, used near the end, is a separate way in.
    void Back() {
        engine->ReleaseKey(Key::Back);
        engine->RunFrame();
    }
    // The second argument is the stage, here always 1. A test may call this again to raise the
    // count, as from 14 to 15.
    void OpenStageOneLevels(int count) {
        stages().RestoreUnlockedLevelsFromCloud(count, 1);
    }
    const std::string& ListValue(SceneObject* list) { return list->Get<PopupList>()->Value(); }
    /// The sound calls of the commands themselves, without the clicks of the presses.
    std::vector<AudioCall> CommandSounds() {
        // Click makes a sound of its own through clickAudio, which would otherwise hide whether a
        // command played anything itself.
        std::vector<AudioCall> calls;
        for (const AudioCall& c : audio().Calls())
            if (c.source != "clickAudio") calls.push_back(c);
        return calls;
    }
};

// Tries both sides of the limit. At 14 the notice lies over the main menu, which stays shown, and
// the mode is still LEVELS; at 15 the stage choice opens and the mode turns to MARATHON.
TEST_F(MenuCommandsTest, MarathonNeedsFifteenOpenLevelsOfStageOne) {
    OpenStageOneLevels(14);
    Click("OnPlayMarathonClick");
    EXPECT_TRUE(IsPanelShown(gui().InfoPanel));
    EXPECT_TRUE(IsPanelShown(gui().MainPanel));
    EXPECT_EQ(hub().GAMEMODE, GameMode::LEVELS);
    Click("OnOKInfoPanelClicked");
    EXPECT_FALSE(IsPanelShown(gui().InfoPanel));

    OpenStageOneLevels(15);
    Click("OnPlayMarathonClick");
    EXPECT_TRUE(IsPanelShown(gui().MarathonStagePanel));
    EXPECT_EQ(hub().GAMEMODE, GameMode::MARATHON);
}

TEST_F(MenuCommandsTest, StagesTwoAndThreeNeedNormal) {
    struct Case {
        StageManager::Difficulty difficulty;
        const char* command;
        bool starts;
    } cases[] = {
        {StageManager::Difficulty::EASY, "OnStage1MarathonClicked", true},
        {StageManager::Difficulty::EASY, "OnStage2MarathonClicked", false},
        {StageManager::Difficulty::EASY, "OnStage3MarathonClicked", false},
        {StageManager::Difficulty::NORMAL, "OnStage2MarathonClicked", true},
        {StageManager::Difficulty::NORMAL, "OnStage3MarathonClicked", true},
    };
    // One more than the 15 the marathon needs, so that a refusal below can only come from the
    // difficulty.
    OpenStageOneLevels(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A case that starts leaves the state at STARTGAME, and one that is refused leaves its
        // notice open. Both are put back, or the next case would pass or fail on what the last one
        // did.
        hub().SetGameState(GameState::MAIN);
        gui().HidePanel(gui().InfoMarathonPanel);
        Click("OnPlayMarathonClick");
        stages().gameDifficulty = c.difficulty;
        // None of the commands stands for stage 7, so a value other than 7 afterwards shows that
        // the command chose a stage, and 7 shows that a refusal left the choice alone.
        stages().CurrentMarathonStage = 7;
        Click(c.command);
        EXPECT_EQ(hub().gameState() == GameState::STARTGAME, c.starts);
        EXPECT_EQ(IsPanelShown(gui().InfoMarathonPanel), !c.starts);
        EXPECT_EQ(stages().CurrentMarathonStage != 7, c.starts);
        // The mode was set when the marathon was opened, so it holds even where the stage is
        // refused.
        EXPECT_EQ(hub().GAMEMODE, GameMode::MARATHON);
    }
}

TEST_F(MenuCommandsTest, EitherDifficultyListStoresAndShowsTheChoiceOnBoth) {
    struct Case {
        const char* list;
        const char* value;
        StageManager::Difficulty difficulty;
    } cases[] = {
        {"DifficultyPopup", "NORMAL", StageManager::Difficulty::NORMAL},
        {"DifficultyPopupHelp", "EASY", StageManager::Difficulty::EASY},
        {"DifficultyPopupHelp", "NORMAL", StageManager::Difficulty::NORMAL},
        {"DifficultyPopup", "EASY", StageManager::Difficulty::EASY},
    };
    // NORMAL and EASY alternate, so every case after the first has to change what the one before
    // it stored. Both lists are read each time because a choice made on one has to be copied to
    // the other.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.value);
        // Each list is on its own panel, settings or help, and that panel is brought up before the
        // choice is made on it.
        gui().HideAllAndShow(std::string(c.list) == "DifficultyPopup" ? gui().SettingsPanel : gui().HelpPanel);
        ASSERT_TRUE(engine->Widgets().QueueChoice(c.list, c.value));
        // The choice was only queued; it takes effect in this frame.
        engine->RunFrame();
        EXPECT_EQ(settings->GetString(GameConstants::PREF_DIFFICULTY, ""), c.value);
        EXPECT_EQ(stages().gameDifficulty, c.difficulty);
        EXPECT_EQ(ListValue(gui().DifficultyPopup), c.value);
        EXPECT_EQ(ListValue(gui().DifficultyPopupHelp), c.value);
    }
}

TEST_F(MenuCommandsTest, AnUnknownDifficultyReachesOnlyTheLists) {
    // Starts from each difficulty in turn: with only one, an unknown word that quietly fell back
    // to that same difficulty would go unnoticed.
    for (auto [word, difficulty] : {std::pair{"NORMAL", StageManager::Difficulty::NORMAL},
                                    std::pair{"EASY", StageManager::Difficulty::EASY}}) {
        // Near misses count as unknown: the match is exact, so "normal" in small letters and "EASY
        // " with a space at its end are refused like "HARD".
        for (const char* unknown : {"HARD", "normal", "EASY ", ""}) {
            SCOPED_TRACE(std::string("from ") + word + " with '" + unknown + "'");
            // The stored word and the stage manager's field are separate, so both are set before
            // each call and both are checked after it.
            settings->SetString(GameConstants::PREF_DIFFICULTY, word);
            stages().gameDifficulty = difficulty;
            gui().SetGameDifficulty(unknown);
            EXPECT_EQ(settings->GetString(GameConstants::PREF_DIFFICULTY, ""), word);
            EXPECT_EQ(stages().gameDifficulty, difficulty);
            EXPECT_EQ(ListValue(gui().DifficultyPopup), unknown);
            EXPECT_EQ(ListValue(gui().DifficultyPopupHelp), unknown);
        }
    }
}

TEST_F(MenuCommandsTest, PlayLevelsAfterAMarathonFliesLevels) {
    // The mode outlives a marathon, so PLAY LEVELS has to set it back. Otherwise the OK on the
    // help screen would start a marathon flight, as the next test shows, instead of opening the
    // grid.
    hub().GAMEMODE = GameMode::MARATHON;
    Click("OnPlayLevelsClick");
    EXPECT_EQ(hub().GAMEMODE, GameMode::LEVELS);
    EXPECT_TRUE(IsPanelShown(gui().HelpPanel));
    Click("OnHelpOKClick");
    EXPECT_TRUE(IsPanelShown(gui().LevelsPanel));
    EXPECT_EQ(hub().gameState(), GameState::MAIN);
}

// The help screen's OK branches on the mode: in LEVELS it opens the grid and the state stays MAIN,
// in MARATHON it goes straight to STARTGAME.
TEST_F(MenuCommandsTest, HelpOkInAMarathonStartsTheFlight) {
    hub().GAMEMODE = GameMode::MARATHON;
    gui().HideAllAndShow(gui().HelpPanel);
    Click("OnHelpOKClick");
    EXPECT_EQ(hub().gameState(), GameState::STARTGAME);
    EXPECT_TRUE(IsPanelShown(gui().HUDPanel));
    EXPECT_FALSE(IsPanelShown(gui().LevelsPanel));
}

TEST_F(MenuCommandsTest, RetryShowsTheInGameDisplayBeforeTheRocketIsLost) {
    hub().SetGameState(GameState::STARTGAME);
    Frames(3);
    gui().HideAllAndShow(gui().RetryPanel);
    hub().SetRocketState(RocketState::PAUSE);
    // What the flight's controller sees as LOST is raised: the display is already the HUD's.
    struct Watch {
        GUIManager* gui;
        // Both counts are needed: lost shows that the change was raised exactly once, hudFirst
        // that the display was already right at that moment. Checking after the click would miss a
        // wrong order.
        int lost = 0, hudFirst = 0;
        void Seen() {
            // The handler is given no state, so it asks the game master, and it passes over
            // changes to anything but LOST.
            if (GameMaster::Instance()->rocketState() != RocketState::LOST) return;
            ++lost;
            if (IsPanelShown(gui->HUDPanel) && !IsPanelShown(gui->RetryPanel)) ++hudFirst;
        }
    } watch{&gui()};
    hub().OnRocketStateChange.Add(&watch, &Watch::Seen);
    Click("OnRetryButtonClicked");
    // The subscription holds a pointer to a local object, so it has to be removed before watch
    // goes out of scope.
    hub().OnRocketStateChange.Remove(&watch, &Watch::Seen);
    EXPECT_EQ(watch.lost, 1);
    EXPECT_EQ(watch.hudFirst, 1);
    EXPECT_EQ(hub().gameState(), GameState::RETRY);
}

TEST_F(MenuCommandsTest, MusicSwitchStoresAndStartsOrStopsTheMenuLoop) {
    gui().HideAllAndShow(gui().SettingsPanel);
    Click("MusicToggle");
    EXPECT_EQ(settings->GetInt(GameConstants::PREF_MUSIC, -1), 0);
    EXPECT_FALSE(gui().mainLoop->IsPlaying());
    // Cleared between the two clicks, so that the last command sound below belongs to switching
    // the music on.
    audio().ClearCalls();
    Click("MusicToggle");
    EXPECT_EQ(settings->GetInt(GameConstants::PREF_MUSIC, -1), 1);
    EXPECT_TRUE(gui().mainLoop->IsPlaying());
    ASSERT_FALSE(CommandSounds().empty());
    EXPECT_EQ(CommandSounds().back(), (AudioCall{"mainLoop", "menu loop", true}));
}

TEST_F(MenuCommandsTest, SoundSwitchStoresAndStartsNothing) {
    gui().HideAllAndShow(gui().SettingsPanel);
    audio().ClearCalls();
    Click("AudioToggle");
    EXPECT_EQ(settings->GetInt(GameConstants::PREF_AUDIO, -1), 0);
    Click("AudioToggle");
    EXPECT_EQ(settings->GetInt(GameConstants::PREF_AUDIO, -1), 1);
    // Unlike the music switch, this one starts no loop: turning it off and on again leaves no
    // sound but the click of the press.
    EXPECT_TRUE(CommandSounds().empty());
}

TEST_F(MenuCommandsTest, BackFromSettingsShowsTheMenuWithoutALoad) {
    Click("OnSettingsPanelClicked");
    auto loads = engine->SceneLoads();
    Click("OnBackFromSettings");
    // A further frame, so that a scene load requested by the command would have happened before
    // the count is compared.
    engine->RunFrame();
    EXPECT_TRUE(IsPanelShown(gui().MainPanel));
    EXPECT_EQ(engine->SceneLoads(), loads);
    EXPECT_TRUE(gui().mainLoop->IsPlaying());
}

TEST_F(MenuCommandsTest, BackButtonActsOnTheFlightTheGridAndTheMainMenuOnly) {
    // Settings, help, won, marathon stage choice: nothing.
    for (SceneObject* panel : {gui().SettingsPanel, gui().HelpPanel, gui().WONPanel, gui().MarathonStagePanel}) {
        gui().HideAllAndShow(panel);
        Back();
        EXPECT_TRUE(IsPanelShown(panel)) << panel->Name();
        // Only the main menu may turn the back key into a quit, so a press that fell through to
        // that branch would show here.
        EXPECT_FALSE(engine->QuitRequested());
    }
    // The level grid: the help screen, and game time runs again.
    gui().ShowLevels();
    // Stopped by hand first, or finding the time scale at 1 after the key would prove nothing.
    engine->SetTimeScale(0);
    Back();
    EXPECT_TRUE(IsPanelShown(gui().HelpPanel));
    EXPECT_EQ(engine->Time().timeScale, 1);
    // A flight: pauses.
    gui().ShowHUDPanel();
    Back();
    EXPECT_TRUE(IsPanelShown(gui().PausePanel));
    EXPECT_EQ(engine->Time().timeScale, 0);
    // The pause screen: nothing more.
    Back();
    EXPECT_TRUE(IsPanelShown(gui().PausePanel));
    // The main menu: quits.
    gui().HideAllAndShow(gui().MainPanel);
    Back();
    EXPECT_TRUE(engine->QuitRequested());
}

TEST_F(MenuCommandsTest, PauseAndResume) {
    // Resume looks at the rocket's state: FLYING leads back to the HUD, PAUSE leads to the retry
    // screen, as the end of this test checks.
    hub().SetRocketState(RocketState::FLYING);
    gui().ShowHUDPanel();
    Click("OnPauseClicked");
    EXPECT_EQ(engine->Time().timeScale, 0);
    EXPECT_TRUE(IsPanelShown(gui().PausePanel));
    EXPECT_TRUE(gui().ingameLoop->IsPlaying());  // nothing is stopped
    // Pausing may have made calls of its own; clearing both records leaves only those of the
    // resume.
    ads.ClearCalls();
    audio().ClearCalls();
    Click("OnResumeClicked");
    EXPECT_EQ(engine->Time().timeScale, 1);
    EXPECT_TRUE(IsPanelShown(gui().HUDPanel));
    EXPECT_EQ(ads.Count("hide banner"), 1);
    const auto& calls = audio().Calls();
    EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                           [](const AudioCall& c) { return c.source == "ingameLoop" && c.play; }),
              calls.end())
        << "the in-flight loop starts again from its beginning";

    // Paused within the second after a crash: the retry screen at once.
    hub().SetRocketState(RocketState::PAUSE);
    Click("OnPauseClicked");
    Click("OnResumeClicked");
    EXPECT_TRUE(IsPanelShown(gui().RetryPanel));
}

// The level is drawn, so the test can only check its range. For stage s that runs from 16 * (s -
// 1) + 1 to 16 * s - 1: stage 2 gives 17 to 31. Levels 16, 32 and 48 lie outside every range.
TEST_F(MenuCommandsTest, RetryMarathonStartsANewMarathonOnALevelOfTheChosenStage) {
    struct Case {
        int stage, lowest, highest;
    } cases[] = {{1, 1, 15}, {2, 17, 31}, {3, 33, 47}};
    for (const Case& c : cases) {
        // Set to the other mode each time, so that the command has to turn it to MARATHON itself.
        hub().GAMEMODE = GameMode::LEVELS;
        hub().CurrentLevel = 48;  // no marathon draws it
        stages().CurrentMarathonStage = c.stage;
        gui().HideAllAndShow(gui().MarathonPanel);
        Click("RetryMarathonClicked");
        EXPECT_EQ(hub().GAMEMODE, GameMode::MARATHON);
        EXPECT_GE(hub().CurrentLevel, c.lowest) << "stage " << c.stage;
        EXPECT_LE(hub().CurrentLevel, c.highest) << "stage " << c.stage;
        EXPECT_EQ(hub().gameState(), GameState::RETRY);
    }
}

TEST_F(MenuCommandsTest, MainMenuFromPauseLeavesTimeRunning) {
    gui().ShowHUDPanel();
    Click("OnPauseClicked");
    // The won and pause screens each have a menu button, so they are told apart by widget name
    // here. A button on a hidden panel refuses the click and queues nothing.
    EXPECT_FALSE(engine->Widgets().QueueClick("WonMenuButton"));  // not shown
    Click("PauseMenuButton");
    // Pausing had set this to 0; a menu reached with it still there would hand stopped time to the
    // next flight.
    EXPECT_EQ(engine->Time().timeScale, 1);
    EXPECT_EQ(hub().gameState(), GameState::MAIN);
    EXPECT_TRUE(IsPanelShown(gui().MainPanel));
}

TEST_F(MenuCommandsTest, RateUsOpensTheStoreTheSystemCanOpenElseSaysThereIsNone) {
    const std::string market = std::string("market://details?id=") + BuildSettings::kStorePackageId;
    const std::string centre = std::string("appstream://") + BuildSettings::kAppStreamId;
    struct Case {
        std::vector<std::string> schemes;
        std::string opened;  // empty: nothing, a notice instead
    } cases[] = {
        {{"market", "appstream"}, market},
        {{"market"}, market},
        {{"appstream"}, centre},
        {{}, ""},
    };
    // The market link is preferred when both schemes can be opened, and the other serves only when
    // market is missing. The case without any comes last, after the three that open a link.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened.empty() ? "no store" : c.opened);
        engine->SetLinkSchemes(c.schemes);
        // The list of opened links grows over the cases, so each compares with the length it
        // found.
        const std::size_t before = engine->OpenedLinks().size();
        Click("OnRateUsClicked");
        if (c.opened.empty()) {
            EXPECT_EQ(engine->OpenedLinks().size(), before);
            EXPECT_TRUE(engine->Widgets().IsShown("NoticePanel"));
            EXPECT_EQ(engine->Widgets().FindLabel("noticeLabel")->text, GUIManager::kNoStoreNotice);
        } else {
            // An ASSERT because back() on an empty list would be undefined.
            ASSERT_EQ(engine->OpenedLinks().size(), before + 1);
            EXPECT_EQ(engine->OpenedLinks().back(), c.opened);
        }
    }
}

TEST_F(MenuCommandsTest, GamesServiceScreensOpenOnlyWhenSignedIn) {
    games.SetSignedIn(false);
    Click("OnShowLBClicked");
    Click("OnShowAchievementsClicked");
    // The sum being 0 means that both are 0. The counts of 1 further down also show that clicks
    // made while signed out are not kept and carried out later.
    EXPECT_EQ(games.Count("show leaderboards") + games.Count("show achievements"), 0);
    games.SetSignedIn(true);
    Click("OnShowLBClicked");
    Click("OnShowAchievementsClicked");
    EXPECT_EQ(games.Count("show leaderboards"), 1);
    EXPECT_EQ(games.Count("show achievements"), 1);
}

TEST_F(MenuCommandsTest, ToggleSpriteFlipsBetweenItsTwoPictures) {
    SceneObject& o = engine->CreateObject("icon");
    Sprite& sprite = o.Add<Sprite>();
    ToggleSprite& toggle = o.Add<ToggleSprite>();
    toggle.sprite = &sprite;
    toggle.spriteName_On = "on";
    toggle.spriteName_Off = "off";
    // The toggle begins as off, so the first click gives the "on" picture and the second returns
    // to "off".
    toggle.OnClick();
    EXPECT_EQ(sprite.spriteName, "on");
    EXPECT_TRUE(toggle.isOn);
    toggle.OnClick();
    EXPECT_EQ(sprite.spriteName, "off");
    EXPECT_FALSE(toggle.isOn);
}

// No difficulty is set here: the game comes up on EASY, which is what makes stage 2 answer with
// the notice.
TEST_F(MenuCommandsTest, TheEasyNoticeOfStagesTwoAndThreeLeadsToTheDifficultyList) {
    OpenStageOneLevels(16);
    Click("OnPlayMarathonClick");
    Click("OnStage2MarathonClicked");
    ASSERT_TRUE(IsPanelShown(gui().InfoMarathonPanel));
    Click("ChangeDifficultyButton");
    EXPECT_FALSE(IsPanelShown(gui().InfoMarathonPanel));
    EXPECT_TRUE(IsPanelShown(gui().SettingsPanel));
    PopupList& list = *gui().DifficultyPopup->Get<PopupList>();
    EXPECT_TRUE(list.open) << "the list is out, to choose from";
    // Without the focus on the list, the key moves queued below would go to another widget.
    EXPECT_EQ(engine->Widgets().Focus(), &list);
    // Keys choose NORMAL on it, and stage 2 can be flown.
    engine->Widgets().QueueFocusMove(FocusMove::Down);
    // Both inputs are handled in the same frame and in order: down moves from EASY to NORMAL, then
    // the press takes it.
    engine->Widgets().QueuePress();
    Frames(1);
    EXPECT_EQ(stages().gameDifficulty, StageManager::Difficulty::NORMAL);
    EXPECT_EQ(settings->GetString(GameConstants::PREF_DIFFICULTY, ""), "NORMAL");

    // The back key on the notice still answers its OK.
    Click("OnBackFromSettings");
    // NORMAL was chosen above, so EASY is put back or stage 3 would start instead of showing the
    // notice.
    stages().gameDifficulty = StageManager::Difficulty::EASY;
    Click("OnPlayMarathonClick");
    Click("OnStage3MarathonClicked");
    ASSERT_TRUE(IsPanelShown(gui().InfoMarathonPanel));
    engine->Widgets().QueueBack();  // as the window's Escape
    Frames(1);
    EXPECT_FALSE(IsPanelShown(gui().InfoMarathonPanel));
    EXPECT_TRUE(IsPanelShown(gui().MarathonStagePanel));
}

TEST_F(MenuCommandsTest, MarathonLooksLockedUntilItOpensAndItsPressStillShowsTheNotice) {
    Button& marathon = *engine->Widgets().Find<Button>("PlayMarathonButton");
    Button& levels = *engine->Widgets().Find<Button>("PlayLevelsButton");
    OpenStageOneLevels(14);
    // The lock and the colours follow the open levels only once a frame has run; the same holds
    // after the count is raised to 15.
    Frames(1);
    EXPECT_TRUE(engine->Widgets().IsShown("marathonLock"));
    // Compared with the neighbouring button rather than a fixed colour: if that one's red is 1.0,
    // this one's must be below 0.6.
    EXPECT_LT(marathon.color.r, levels.color.r * 0.6f) << "dimmed beside PLAY LEVELS";
    // The dimmed button still takes the press, since the notice is where the player learns what is
    // missing.
    Click("OnPlayMarathonClick");
    EXPECT_TRUE(IsPanelShown(gui().InfoPanel));
    Click("OnOKInfoPanelClicked");
    OpenStageOneLevels(15);
    Frames(1);
    EXPECT_FALSE(engine->Widgets().IsShown("marathonLock"));
    EXPECT_EQ(marathon.color, levels.color);
}

}  // namespace
