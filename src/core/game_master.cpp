/*
 * Holds the current rocket and game states and tells subscribers of each one set, within the same
 * call. Start-up loads the stage model, settles the difficulty word and hands it to the lists, the
 * settings and the model. Interstitials are requested and shown in separate steps, so that one can
 * load in between.
 */
#include "core/game_master.h"

#include <string>

#include "build_settings.h"
#include "core/game_constants.h"
#include "platform/ads/ads.h"
#include "platform/base/log.h"
#include "platform/engine/widgets.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"
#include "ui/gui_manager.h"

// Defined here because the header only declares InterstitialAd, and the unique_ptr member needs
// the full type to destroy it.
GameMaster::GameMaster() = default;
GameMaster::~GameMaster() = default;

// Stores before raising, so subscribers read the new state. One of them may set a further state,
// as LOAD's reaction sets FLYING; those after it then see FLYING twice and never LOAD.
void GameMaster::SetRocketState(RocketState state) {
    rocketState_ = state;
    OnRocketStateChange.Raise();
}

void GameMaster::SetGameState(GameState state) {
    gameState_ = state;
    OnGameStateChange.Raise();
}

void GameMaster::SetRocketHealth(float value) { rocketHealth = value <= 1 ? 1 : value; }

void GameMaster::RequestInterstitial() {
    // Replaces and destroys the ad requested before, whether or not it was shown.
    AdmobInterstetial = Ads().CreateInterstitial(BuildSettings::kInterstitialAdUnit);
    AdmobInterstetial->LoadAd(AdRequest{});
}

void GameMaster::showNewInterStetialAd() {
    // An ad still loading is skipped without a retry and stays stored.
    if (AdmobInterstetial && AdmobInterstetial->IsLoaded()) {
        Log::Info("Interstetial ad should  play now");
        AdmobInterstetial->Show();
    }
}

void GameMaster::OnStarted() {
    // The stage model on the hub's own object, its records loaded or built.
    GameMaster* hub = Instance();
    stageManager = hub ? hub->Object().Get<StageManager>() : nullptr;
    if (stageManager) {
        stageManager->InitStage();
    } else {
        Log::Error("The hub's object carries no StageManager: progress is not loaded");
    }

    GAMEMODE = GameMode::LEVELS;

    // "EASY" on the very first run, else the stored word.
    SettingsStore& store = Settings();
    // A missing marker reads as 1, so the first start forces EASY; later starts find 0 and keep
    // the stored word.
    if (store.GetInt(GameConstants::PREF_FIRST_RUN, 1) == 1)
        store.SetString(GameConstants::PREF_DIFFICULTY, GameConstants::EASY_DIFFICULTY);
    store.SetInt(GameConstants::PREF_FIRST_RUN, 0);
    const std::string difficulty = store.GetString(GameConstants::PREF_DIFFICULTY, GameConstants::EASY_DIFFICULTY);

    // Both lists show it; setting a value runs the list's change handler.
    if (GUIManager* gui = GetEngine().FindObjectOfType<GUIManager>()) {
        for (SceneObject* popup : {gui->DifficultyPopup, gui->DifficultyPopupHelp}) {
            if (PopupList* list = popup ? popup->Get<PopupList>() : nullptr) list->SetValue(difficulty);
        }
    } else {
        Log::Error("The hub started before the screen manager: the difficulty lists are not set");
    }

    // Written again because the lists' change handlers may have stored something else; the word
    // read before them wins.
    store.SetString(GameConstants::PREF_DIFFICULTY, difficulty);

    // The model takes the settled word, then the one-time fix stamps it on every level. Without a
    // stage model the fix marker stays, so that the fix runs at a launch that has one.
    if (stageManager) {
        if (difficulty == GameConstants::EASY_DIFFICULTY) {
            stageManager->gameDifficulty = StageManager::Difficulty::EASY;
        } else if (difficulty == GameConstants::NORMAL_DIFFICULTY) {
            stageManager->gameDifficulty = StageManager::Difficulty::NORMAL;
        }
        if (store.GetInt(GameConstants::PREF_DIFFICULTY_FIX, 1) == 1) stageManager->SetLevelDifficultyFix();
        store.SetInt(GameConstants::PREF_DIFFICULTY_FIX, 0);
    }

    // Restarts the ad cycle of GameController::CountLoss at each launch.
    TotalAttemptsGlobal = 0;
}

const char* ToString(GameMaster::GameState state) {
    using S = GameMaster::GameState;
    // Without a default case, compilers can warn about a new state that has no text.
    switch (state) {
        case S::MAIN: return "MAIN";
        case S::STARTGAME: return "STARTGAME";
        case S::NEXTLEVEL: return "NEXTLEVEL";
        case S::WON: return "WON";
        case S::RETRY: return "RETRY";
        case S::PAUSE: return "PAUSE";
        case S::GAMEOVER: return "GAMEOVER";
        case S::SHOWSTAGE: return "SHOWSTAGE";
        case S::MARATHON_OVER: return "MARATHON_OVER";
    }
    return "?";
}

const char* ToString(GameMaster::RocketState state) {
    using S = GameMaster::RocketState;
    switch (state) {
        case S::FLYING: return "FLYING";
        case S::FINISH_LEVEL: return "FINISH_LEVEL";
        case S::LOST: return "LOST";
        case S::READY: return "READY";
        case S::LOAD: return "LOAD";
        case S::PAUSE: return "PAUSE";
        case S::FINISH_MARATHON: return "FINISH_MARATHON";
        case S::NEXT_MARATHON: return "NEXT_MARATHON";
    }
    return "?";
}
