// The keyboard's shortcuts on a desktop: what R, N, M and P do on each screen, through the
// commands that the screens' buttons and switches run.
#include "core/game_controller.h"
#include "core/game_master.h"
#include "platform/engine/audio.h"
#include "platform/engine/widgets.h"
#include "services/games_notices.h"
#include "ui/gui_manager.h"

namespace {

using GameState = GameMaster::GameState;
using RocketState = GameMaster::RocketState;
using GameMode = GameMaster::GameMode;

}  // namespace

void GUIManager::HandleShortcuts() {
    Engine& engine = GetEngine();
    if (engine.KeyReleased(Key::PauseResume)) {
        if (IsPanelShown(HUDPanel))
            OnPauseClicked();
        else if (IsPanelShown(PausePanel))
            OnResumeClicked();
    }
    if (engine.KeyReleased(Key::Retry)) {
        if (IsPanelShown(RetryPanel))
            OnRetryButtonClicked();
        else if (IsPanelShown(MarathonPanel))
            RetryMarathonClicked();
        else if (IsPanelShown(PausePanel))
            RestartFromPause();
    }
    if (engine.KeyReleased(Key::NextLevel) && IsPanelShown(WONPanel)) OnNextLevelClicked();
    if (engine.KeyReleased(Key::Mute)) ToggleMute();
}

void GUIManager::RestartFromPause() {
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    const RocketState rocket = hub->rocketState();
    const bool levels = hub->GAMEMODE == GameMode::LEVELS;
    // In a marathon only a flight still going: after a crash its result screen is on its way.
    if (!(rocket == RocketState::FLYING || (levels && rocket == RocketState::PAUSE))) return;
    // The rocket leaves the flight at once: nothing it would meet in the tenth of a second before
    // the reload may end the flight again (a marathon's crash would bring its result screen).
    if (GetEngine().Alive(GameController::Rocket)) GameController::Rocket->SetActive(false);
    // Time runs again first: the reload after a retry waits a tenth of a second of game time.
    OnResumeClicked();
    if (levels)
        OnRetryButtonClicked();
    else
        RetryMarathonClicked();
}

void GUIManager::ToggleMute() {
    Toggle* sound = AudioToggle ? AudioToggle->Get<Toggle>() : nullptr;
    Toggle* music = MusicToggle ? MusicToggle->Get<Toggle>() : nullptr;
    if (!sound || !music) return;
    const bool on = !sound->Value() && !music->Value();
    // The switches store the choice, and the music switch starts or stops the menu loop.
    sound->SetValue(on);
    music->SetValue(on);
    if (GamesNotices* notices = GamesNotices::Find())
        notices->ShowAtOnce(on ? kSoundOnNotice : kSoundOffNotice);
    if (!on) {
        for (AudioSource* tune : {ingameLoop, winAudio, loseAudio})
            if (tune) tune->Stop();
        return;
    }
    // Away from the menus the menu loop does not belong; in a flight the in-flight loop does.
    GameMaster* hub = GameMaster::Instance();
    if (!hub || hub->gameState() == GameState::MAIN) return;
    if (mainLoop) mainLoop->Stop();
    const bool flying = hub->rocketState() == RocketState::FLYING;
    if (ingameLoop && flying && (IsPanelShown(HUDPanel) || IsPanelShown(PausePanel))) ingameLoop->Play();
}
