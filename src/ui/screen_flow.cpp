// The screen flow: what each game state shows, plays, records and loads.
#include "core/game_constants.h"
#include "core/game_controller.h"
#include "core/game_master.h"
#include "platform/ads/ads.h"
#include "platform/engine/audio.h"
#include "platform/engine/widgets.h"
#include "platform/store/settings.h"
#include "progress/game_utils.h"
#include "progress/stage_manager.h"
#include "services/gpg_services.h"
#include "ui/gui_manager.h"

namespace {

// A switch never stored counts as on; any stored value but 1 counts as off.
bool SwitchOn(const char* key) { return Settings().GetInt(key, 1) == 1; }

/// The stars a win earns by its attempt counter.
int StarsFor(int attempts) {
    // Attempts 0 to 2 give three stars, 3 to 5 two, 6 to 15 one, and from 16 on none.
    if (attempts < 3) return 3;
    if (attempts < 6) return 2;
    if (attempts <= 15) return 1;
    return 0;
}

void PlayPanelSound(SceneObject* panel) {
    if (!panel) return;
    if (AudioSource* sound = panel->Get<AudioSource>()) sound->Play();
}

}  // namespace

// Acts on the state the hub holds at the time of the call, and does nothing without a hub. Retry
// and the end of a marathon only start routines here, so their panels appear later.
void GUIManager::OnGameStateChanged() {
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    StageManager* stages = hub->stageManager;
    using State = GameMaster::GameState;
    switch (hub->gameState()) {
        case State::MAIN:
            ingameLoop->Stop();
            if (SwitchOn(GameConstants::PREF_MUSIC))
                mainLoop->Play();
            else
                mainLoop->Stop();
            HideAllAndShow(MainPanel);
            GetEngine().LoadScene(GameConstants::SCENE_MAIN);
            if (bannerView_Bottom) bannerView_Bottom->Show();
            break;

        case State::STARTGAME:
            // ShowHUDPanel stops the main loop only when the music switch is on, so it is stopped
            // here for both cases.
            mainLoop->Stop();
            ShowHUDPanel();
            GameUtils::ResetTotalAttemptOnCurrentLevel();
            GetEngine().LoadScene(GameConstants::SCENE_GAME);
            break;

        case State::NEXTLEVEL:
            // Level numbers run on across stages: if a stage ended at level 20, level 21 would
            // open the next stage and keep its number. The stage has to be settled before the
            // unlock, which takes both numbers.
            ++hub->CurrentLevel;
            if (hub->CurrentLevel > stages->GetMaxLevelIndex(hub->CurrentStage)) {
                if (hub->CurrentStage < stages->GetMaxStages()) {
                    ++hub->CurrentStage;
                } else {
                    HideAllAndShow(SoonPanel);  // the levels ran out
                    // Leaves the whole switch, so past the last stage nothing is unlocked, reset
                    // or loaded.
                    break;
                }
            }
            stages->UnlockLevelWithID(hub->CurrentLevel, hub->CurrentStage);
            GameUtils::ResetTotalAttemptOnCurrentLevel();
            ShowHUDPanel();
            GetEngine().LoadScene(GameConstants::SCENE_GAME);
            break;

        // The braces give this case's variables their own scope; without them the later case
        // labels would jump past their initialisation, which C++ forbids.
        case State::WON: {
            ingameLoop->Stop();
            if (SwitchOn(GameConstants::PREF_MUSIC)) winAudio->Play();
            if (bannerView_Bottom) bannerView_Bottom->Show();
            int attempts = GameUtils::GetTotalAttemptsOnCurrentLevel();
            attemptsLabel->text = "Attempts : " + std::to_string(attempts);
            attemptsSoonLabel->text = "Attempts : " + std::to_string(attempts);
            levelLabel->text = "Level " + std::to_string(hub->CurrentLevel) + " cleared !";
            // All stars go off first, so that none is left over from a better win. With 4 attempts
            // StarsFor gives 2, and only the first two come back on.
            star1->SetActive(false);
            star2->SetActive(false);
            star3->SetActive(false);
            int stars = StarsFor(attempts);
            if (stars >= 1) star1->SetActive(true);
            if (stars >= 2) star2->SetActive(true);
            if (stars >= 3) star3->SetActive(true);
            // The stars are recorded and the next level unlocked before SaveToCloud is called at
            // the end of the case.
            stages->UpdateLevelData(stars, hub->CurrentStage);
            if (hub->CurrentLevel > stages->GetMaxLevelIndex(hub->CurrentStage)) {
                HideAllAndShow(SoonPanel);
            } else {
                stages->UnlockNextLevel();
                // The board follows the player's progress at once, not only at the next level.
                stages->SubmitProgressScore();
                HideAllAndShow(WONPanel);
                if (SwitchOn(GameConstants::PREF_AUDIO)) PlayPanelSound(WONPanel);
            }
            // The static pointer can outlast the rocket's object, hence the Alive check. The
            // explosion takes the rocket's position, then the rocket is hidden.
            if (SceneObject* rocket = GameController::Rocket; rocket && GetEngine().Alive(rocket)) {
                if (ExplodePFX) GetEngine().Spawn(ExplodePFX, rocket->transform().Position(), "ExplodePFX");
                rocket->SetActive(false);
            }
            GPGServices::Instance().SaveToCloud();
            break;
        }

        // The attempt counter is not reset here as it is for a new level, so a retry does not win
        // back lost stars.
        case State::RETRY:
            ingameLoop->Stop();
            ReloadSameLevel();
            break;

        case State::PAUSE:
            if (bannerView_Bottom) bannerView_Bottom->Show();
            break;

        case State::MARATHON_OVER:
            ShowMarathonPanel();
            break;

        case State::GAMEOVER:
        case State::SHOWSTAGE:
            break;
    }
}

void GUIManager::ReloadSameLevel() { StartRoutine(ReloadSameLevelRoutine()); }

void GUIManager::ShowMarathonPanel() { StartRoutine(ShowMarathonPanelRoutine()); }

Routine GUIManager::ReloadSameLevelRoutine() {
    co_await Seconds{0.1f};
    // The scene is checked after the wait, because it may have changed in the meantime.
    if (GetEngine().ActiveScenePosition() == 2) GetEngine().LoadScene(GameConstants::SCENE_GAME);
    ShowHUDPanel();
}

// The panel waits two seconds after the marathon ends. The hub is read only then, so the label
// shows the distance as it stands at that moment, 120 as "120 m".
Routine GUIManager::ShowMarathonPanelRoutine() {
    co_await Seconds{2.0f};
    HideAllAndShow(MarathonPanel);
    if (SwitchOn(GameConstants::PREF_AUDIO)) PlayPanelSound(MarathonPanel);
    GameMaster* hub = GameMaster::Instance();
    if (hub) heightLabel->text = std::to_string(hub->rocketDistance) + " m";
}
