// The screen manager: every panel, label, sound source, switch and pop-up list of the menus and HUD.
//
// The class is one; its work is in five files: panels.cpp (which panel is shown, the HUD switch,
// the banner, the sound switches), screen_flow.cpp (the reaction to each game state),
// menu_commands.cpp (what the buttons do), key_shortcuts.cpp (what the keyboard's shortcuts do),
// each on the panels, and gui_manager.cpp (the behaviour's notifications, which call the others).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/singleton.h"
#include "platform/engine/engine.h"

class AudioSource;
class BannerView;
class Label;
class ProgressBar;
class PopupList;
class Toggle;

/// Owns the panels and switches between them; reacts to game states; carries the menu commands.
class GUIManager : public Singleton<GUIManager> {
public:
    static constexpr const char* kTypeName = "GUIManager";
    /// What RATE US says where the system has no store to open.
    static constexpr const char* kNoStoreNotice = "No software centre here to rate the game in";
    /// What M says for a moment.
    static constexpr const char* kSoundOffNotice = "Sound off";
    static constexpr const char* kSoundOnNotice = "Sound on";

    GUIManager();
    ~GUIManager() override;

    // Fields, in declaration order; the start-up scene sets them.
    std::vector<SceneObject*> AllGamePanels;
    Prefab ExplodePFX;
    AudioSource* mainLoop = nullptr;
    AudioSource* ingameLoop = nullptr;
    AudioSource* winAudio = nullptr;
    AudioSource* loseAudio = nullptr;
    std::int32_t StageIndex = 1;
    ProgressBar* HealthBar = nullptr;
    SceneObject* MainPanel = nullptr;
    SceneObject* LevelsPanel = nullptr;
    SceneObject* HUDPanel = nullptr;
    SceneObject* WONPanel = nullptr;
    SceneObject* PausePanel = nullptr;
    SceneObject* HelpPanel = nullptr;
    SceneObject* SoonPanel = nullptr;
    SceneObject* RetryPanel = nullptr;
    SceneObject* MarathonPanel = nullptr;
    SceneObject* SettingsPanel = nullptr;
    SceneObject* InfoPanel = nullptr;
    SceneObject* MarathonStagePanel = nullptr;
    SceneObject* InfoMarathonPanel = nullptr;
    Label* attemptsLabel = nullptr;
    Label* attemptsSoonLabel = nullptr;
    Label* levelLabel = nullptr;
    Label* timeTakenLabel = nullptr;
    SceneObject* star1 = nullptr;
    SceneObject* star2 = nullptr;
    SceneObject* star3 = nullptr;
    Label* heightLabel = nullptr;
    Label* infoLabel = nullptr;
    Label* heightLabelInGame = nullptr;
    SceneObject* heightDisplay = nullptr;
    SceneObject* showLeaderboardButton = nullptr;
    SceneObject* showAchievementsButton = nullptr;
    SceneObject* gpgLoginButton = nullptr;
    SceneObject* DifficultyPopup = nullptr;
    SceneObject* AudioToggle = nullptr;
    SceneObject* MusicToggle = nullptr;
    SceneObject* DifficultyPopupHelp = nullptr;
    std::unique_ptr<BannerView> bannerView_Bottom;
    /// The game's own full-screen panels beyond the eleven (REPLAYS): HideAllAndShow hides them too.
    std::vector<SceneObject*> ownPanels;
    SceneObject* ReplaysPanel = nullptr;

    // Panels (panels.cpp) ----------------------------------------------------------------------
    /// Hides every panel of AllGamePanels, in list order (and the game's own), then shows panelToShow.
    void HideAllAndShow(SceneObject* panelToShow);
    void ShowPanel(SceneObject* panelToShow);
    void HidePanel(SceneObject* panelToHide);
    /// Switches to the in-game display and the in-flight music.
    void ShowHUDPanel();
    /// Shows the bottom banner.
    void ShowAdmbobAds();
    /// Brings the two switches in line with the stored settings; starts the menu music when on.
    void SetAudioAndMusic();

    // The behaviour (gui_manager.cpp) ------------------------------------------------------------
    /// Binds the screen flow to the hub's game state, then starts on the main menu.
    void OnEnabled() override;
    /// Shows the banner and brings the sound switches in line.
    void OnStarted() override;
    /// The back button, then the shortcuts.
    void OnFrame() override;

    // Screen flow (screen_flow.cpp) ------------------------------------------------------------
    /// The reaction to a game-state change; bound to the hub's event when enabled.
    void OnGameStateChanged();
    void ReloadSameLevel();
    void ShowMarathonPanel();

    // Menu commands (menu_commands.cpp) ----------------------------------------------------------
    void OnPauseClicked();
    void OnResumeClicked();
    void OnRetryButtonClicked();
    void RetryMarathonClicked();
    void OnMainMenuClicked();
    void OnNextLevelClicked();
    void OnPlayLevelsClick();
    void OnHelpOKClick();
    void ShowLevels();
    /// Puts the grid's page and focus on the next level to play.
    void FocusNextLevel();
    void OnPlayMarathonClick();
    void OnStage1MarathonClicked();
    void OnStage2MarathonClicked();
    void OnStage3MarathonClicked();
    void OnOKInfoPanelClicked();
    void OnOKInfoMarathonPanelClicked();
    void OnSettingsPanelClicked();
    void OnBackFromSettings();
    void OnShowLBClicked();
    void OnShowAchievementsClicked();
    void OnGPGLoginClicked();
    void OnRateUsClicked();
    void OnDifficultyChanged();
    void OnDifficultyChangedHelp();
    void SetGameDifficulty(const std::string& CurrentVal);
    void OnAudioChanged();
    void OnMusicChanged();
    /// The device's back button, checked every frame.
    void HandleBackButton();
    /// The watch buttons of the win, retry and marathon screens: the flight just flown, again.
    void OnWatchClicked();
    /// The main menu's REPLAYS: the kept flights.
    void OnShowReplaysClicked();
    /// The way from the EASY notice of stages 2 and 3: the settings with the difficulty list open.
    void OnChangeDifficultyClicked();
    /// The settings' switch of the game's own content in the ads' places.
    void OnHouseAdsChanged();

    // Keyboard shortcuts (key_shortcuts.cpp) -----------------------------------------------------
    /// P pauses and resumes, R retries (or restarts from the pause screen), N takes the next
    /// level, M mutes and unmutes; checked every frame.
    void HandleShortcuts();
    /// Flies the paused level or marathon again from its start.
    void RestartFromPause();
    /// Turns the sound and music switches off, or both on when both are off.
    void ToggleMute();

private:
    Routine ReloadSameLevelRoutine();
    Routine ShowMarathonPanelRoutine();
};

/// Whether a panel is shown: its object is active in the scene and the panel itself is enabled.
bool IsPanelShown(const SceneObject* panel);
