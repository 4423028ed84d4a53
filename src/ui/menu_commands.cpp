// The menu commands: what the buttons, switches and pop-up lists of the panels do.
#include "build_settings.h"
#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/ads/ads.h"
#include "platform/base/log.h"
#include "platform/engine/audio.h"
#include "platform/engine/widgets.h"
#include "platform/store/settings.h"
#include "progress/game_utils.h"
#include "progress/level_guide.h"
#include "progress/stage_manager.h"
#include "replay/replay_keeper.h"
#include "services/gpg_init.h"
#include "services/games_notices.h"
#include "services/gpg_services.h"
#include "ui/gui_manager.h"
#include "ui/house_ads.h"

namespace {

using GameState = GameMaster::GameState;
using RocketState = GameMaster::RocketState;
using GameMode = GameMaster::GameMode;
using Difficulty = StageManager::Difficulty;

/// The levels of stage 1 that must be open before a marathon.
constexpr int kMarathonGate = 15;

// Neither helper checks for null, so the commands using them need a live hub, and those using
// Stages a stage manager as well.
GameMaster& Hub() { return *GameMaster::Instance(); }
StageManager& Stages() { return *GameMaster::Instance()->stageManager; }

}  // namespace

void GUIManager::OnPauseClicked() {
    // Game time stands still from here on, so each way out of the pause screen has to set the
    // scale back to 1, as OnResumeClicked and OnMainMenuClicked do.
    GetEngine().SetTimeScale(0);
    ShowAdmbobAds();
    HideAllAndShow(PausePanel);
}

void GUIManager::OnResumeClicked() {
    if (bannerView_Bottom) bannerView_Bottom->Hide();
    GetEngine().SetTimeScale(1);
    // The rocket's PAUSE state is not the pause screen: a rocket in that state sends the player
    // back to the retry panel, any other to the in-game display.
    if (Hub().rocketState() == RocketState::PAUSE)
        HideAllAndShow(RetryPanel);
    else
        ShowHUDPanel();
}

void GUIManager::OnRetryButtonClicked() {
    ShowHUDPanel();
    // A level is retried through the rocket's state, not the game's. The reload that follows waits
    // in game time, so the time scale must not be 0 when this runs.
    Hub().SetRocketState(RocketState::LOST);
}

void GUIManager::RetryMarathonClicked() {
    Hub().GAMEMODE = GameMode::MARATHON;
    // A marathon's retry draws a random level instead of repeating the last one. Mode and level
    // are set before the state, because the screen flow reacts to that change.
    Hub().CurrentLevel = GameUtils::FindRandomLevelToLoad();
    Hub().SetGameState(GameState::RETRY);
}

void GUIManager::OnMainMenuClicked() {
    ShowAdmbobAds();
    Hub().SetGameState(GameState::MAIN);
    // The player may come from the pause screen, where the scale is 0; without this the menu would
    // keep game time frozen.
    GetEngine().SetTimeScale(1);
}

void GUIManager::OnNextLevelClicked() { Hub().SetGameState(GameState::NEXTLEVEL); }

void GUIManager::OnPlayLevelsClick() {
    // Set before the help panel shows, because OnHelpOKClick chooses between the level grid and a
    // marathon start by this mode.
    Hub().GAMEMODE = GameMode::LEVELS;
    HideAllAndShow(HelpPanel);
}

void GUIManager::OnHelpOKClick() {
    if (Hub().GAMEMODE == GameMode::LEVELS)
        ShowLevels();
    else if (Hub().GAMEMODE == GameMode::MARATHON)
        Hub().SetGameState(GameState::STARTGAME);
}

void GUIManager::ShowLevels() {
    HideAllAndShow(LevelsPanel);
    StageManager& stages = Stages();
    stages.UnlockFirstLevel();
    stages.InitLevelsUI();
    // StageIndex and the visible grid must agree before FocusNextLevel, which swaps grids only
    // when its stage differs from StageIndex.
    StageIndex = 1;
    if (stages.Stage1GRID) stages.Stage1GRID->SetActive(true);
    if (stages.Stage2GRID) stages.Stage2GRID->SetActive(false);
    if (stages.Stage3GRID) stages.Stage3GRID->SetActive(false);
    FocusNextLevel();
}

void GUIManager::FocusNextLevel() {
    // The grid opens on the page and the button of the next level to play, not always on level 1.
    StageManager& stages = Stages();
    const std::int32_t next = NextLevelToPlay(stages);
    // Tested from the highest stage down, with each limit belonging to its own stage. If stage 1
    // ended at level 16 and stage 2 at 32, level 16 would give stage 1, level 17 stage 2 and level
    // 33 stage 3.
    const std::int32_t stage = next > stages.GetMaxLevelIndex(2) ? 3 : next > stages.GetMaxLevelIndex(1) ? 2 : 1;
    SceneObject* grids[] = {stages.Stage1GRID, stages.Stage2GRID, stages.Stage3GRID};
    SceneObject* grid = grids[stage - 1];
    if (!grid) return;
    if (stage != StageIndex) {
        StageIndex = stage;
        for (SceneObject* g : grids)
            if (g) g->SetActive(g == grid);
    }
    // The buttons are found by object name, such as "Level7" with no padding. If the object or its
    // Button is absent, the page still changes but the focus stays where it was.
    SceneObject* button = grid->FindChild("Level" + std::to_string(next));
    if (Widget* widget = button ? button->Get<Button>() : nullptr) GetEngine().Widgets().FocusOn(*widget);
}

void GUIManager::OnPlayMarathonClick() {
    // With 14 open levels the notice appears over the current screen and the mode stays as it was;
    // with 15 the stage choice opens.
    if (Stages().GetLevelsUnlocked(1) < kMarathonGate) {
        ShowPanel(InfoPanel);
        return;
    }
    Hub().GAMEMODE = GameMode::MARATHON;
    HideAllAndShow(MarathonStagePanel);
}

void GUIManager::OnStage1MarathonClicked() {
    // Stage 1 is open at either difficulty, unlike stages 2 and 3. The stage is stored before
    // STARTGAME, and the mode is the one OnPlayMarathonClick set on the way here.
    Stages().CurrentMarathonStage = 1;
    Hub().SetGameState(GameState::STARTGAME);
}

void GUIManager::OnStage2MarathonClicked() {
    // The stage is left unchanged when the difficulty refuses it, so the notice can be closed with
    // nothing to undo.
    if (Stages().gameDifficulty != Difficulty::NORMAL) {
        ShowPanel(InfoMarathonPanel);
        return;
    }
    Stages().CurrentMarathonStage = 2;
    Hub().SetGameState(GameState::STARTGAME);
}

void GUIManager::OnStage3MarathonClicked() {
    if (Stages().gameDifficulty != Difficulty::NORMAL) {
        ShowPanel(InfoMarathonPanel);
        return;
    }
    Stages().CurrentMarathonStage = 3;
    Hub().SetGameState(GameState::STARTGAME);
}

void GUIManager::OnOKInfoPanelClicked() { HidePanel(InfoPanel); }

void GUIManager::OnOKInfoMarathonPanelClicked() { HidePanel(InfoMarathonPanel); }

void GUIManager::OnSettingsPanelClicked() { HideAllAndShow(SettingsPanel); }

void GUIManager::OnBackFromSettings() { HideAllAndShow(MainPanel); }

void GUIManager::OnShowLBClicked() { GPGServices::Instance().ShowLeaderboardUI(); }

void GUIManager::OnShowAchievementsClicked() { GPGServices::Instance().ShowAchievementsUI(); }

void GUIManager::OnGPGLoginClicked() {
    // The sign-in component is looked up on the hub's own object; without one the button does
    // nothing.
    if (GPGInit* signIn = Hub().Object().Get<GPGInit>()) signIn->LoginToGooglePlayServices(false);
}

void GUIManager::OnRateUsClicked() {
    // The phone store's page where the system answers its links, else the desktop's software
    // centre on the game's page; a link nothing answers would do nothing at all.
    Engine& engine = GetEngine();
    if (engine.CanOpenLink("market")) {
        engine.OpenLink(std::string("market://details?id=") + BuildSettings::kStorePackageId);
    } else if (engine.CanOpenLink("appstream")) {
        engine.OpenLink(std::string("appstream://") + BuildSettings::kAppStreamId);
    } else if (GamesNotices* notices = GamesNotices::Find()) {
        notices->Show(kNoStoreNotice);
    }
}

void GUIManager::OnDifficultyChanged() { SetGameDifficulty(DifficultyPopup->Get<PopupList>()->Value()); }

void GUIManager::OnDifficultyChangedHelp() { SetGameDifficulty(DifficultyPopupHelp->Get<PopupList>()->Value()); }

// Keeps the stored setting, the stage manager and both lists on one value. Text that matches
// neither constant exactly changes neither the setting nor the difficulty, yet is still set on
// both lists.
void GUIManager::SetGameDifficulty(const std::string& CurrentVal) {
    if (CurrentVal == GameConstants::EASY_DIFFICULTY) {
        Settings().SetString(GameConstants::PREF_DIFFICULTY, GameConstants::EASY_DIFFICULTY);
        Stages().gameDifficulty = Difficulty::EASY;
    } else if (CurrentVal == GameConstants::NORMAL_DIFFICULTY) {
        Settings().SetString(GameConstants::PREF_DIFFICULTY, GameConstants::NORMAL_DIFFICULTY);
        Stages().gameDifficulty = Difficulty::NORMAL;
    }
    // Each list reports the value set on it, except the one already reporting: a choice on either
    // list runs this twice with the same value and then stops.
    DifficultyPopupHelp->Get<PopupList>()->SetValue(CurrentVal);
    DifficultyPopup->Get<PopupList>()->SetValue(CurrentVal);
}

void GUIManager::OnAudioChanged() {
    // Stored as 1 or 0; the press and star sounds read the same setting and take only 1 as on.
    Settings().SetInt(GameConstants::PREF_AUDIO, AudioToggle->Get<Toggle>()->Value() ? 1 : 0);
}

void GUIManager::OnMusicChanged() {
    if (MusicToggle->Get<Toggle>()->Value()) {
        Settings().SetInt(GameConstants::PREF_MUSIC, 1);
        // Starts the menu loop whatever screen is shown, which is why ToggleMute stops it again
        // away from the main menu.
        mainLoop->Play();
    } else {
        Settings().SetInt(GameConstants::PREF_MUSIC, 0);
        mainLoop->Stop();
    }
}

void GUIManager::OnWatchClicked() {
    std::shared_ptr<const Replay> flight = Replays().JustFlown();
    if (!flight) {
        Log::Warning("There is no flight to watch");
        return;
    }
    // The game stands still while the player watches, and goes on here.
    Watcher().Watch(flight);
}

void GUIManager::OnShowReplaysClicked() { HideAllAndShow(ReplaysPanel); }

void GUIManager::OnChangeDifficultyClicked() {
    HidePanel(InfoMarathonPanel);
    // The settings come up before the list is focused and pressed, so that it opens on a visible
    // panel.
    HideAllAndShow(SettingsPanel);
    if (PopupList* list = DifficultyPopup ? DifficultyPopup->Get<PopupList>() : nullptr) {
        WidgetSystem& widgets = GetEngine().Widgets();
        widgets.FocusOn(*list);
        if (!list->open) widgets.Press(*list);  // opens it, as a tap would
    }
}

void GUIManager::OnHouseAdsChanged() {
    // The switch is found by name below the settings panel, and nothing is stored if it is
    // missing. The feed reads the setting at its next look, about half a second later at most, so
    // no call to it is needed.
    if (SceneObject* toggle = SettingsPanel ? SettingsPanel->FindDescendant("HouseAdsToggle") : nullptr)
        Settings().SetInt(HouseAdsFeed::kSetting, toggle->Get<Toggle>()->Value() ? 1 : 0);
}

void GUIManager::HandleBackButton() {
    // The game's own REPLAYS screen goes back to the main menu, as the settings do.
    if (GetEngine().KeyReleased(Key::Back) && IsPanelShown(ReplaysPanel)) {
        HideAllAndShow(MainPanel);
        // Without this return the main panel just shown would match the Back check below, and one
        // press would leave REPLAYS and quit the game.
        return;
    }
    // The window's pause key (a gamepad's Start, the window losing focus) pauses a flight only.
    if (GetEngine().KeyReleased(Key::Pause) && IsPanelShown(HUDPanel)) OnPauseClicked();
    if (!GetEngine().KeyReleased(Key::Back)) return;
    // If Pause and Back come in the same frame, the first has already hidden the in-game display,
    // so the flight is paused once. Panels not named in this method ignore Back here.
    if (IsPanelShown(HUDPanel)) OnPauseClicked();
    if (IsPanelShown(LevelsPanel)) {
        GetEngine().SetTimeScale(1);
        HideAllAndShow(HelpPanel);
    } else if (IsPanelShown(MainPanel)) {
        GetEngine().Quit();
    }
}
