// The screen flow: what each game state shows, plays and loads.
#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/settings.h"
#include "ui/gui_manager.h"

void GUIManager::OnGameStateChanged() {
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    using State = GameMaster::GameState;
    switch (hub->gameState()) {
        case State::MAIN:
            ingameLoop->Stop();
            if (Settings().GetInt(GameConstants::PREF_MUSIC, 1) == 1)
                mainLoop->Play();
            else
                mainLoop->Stop();
            HideAllAndShow(MainPanel);
            GetEngine().LoadScene(GameConstants::SCENE_MAIN);
            if (bannerView_Bottom) bannerView_Bottom->Show();
            break;
        default:
            break;
    }
}

void GUIManager::ReloadSameLevel() { StartRoutine(ReloadSameLevelRoutine()); }
void GUIManager::ShowMarathonPanel() { StartRoutine(ShowMarathonPanelRoutine()); }

Routine GUIManager::ReloadSameLevelRoutine() { co_return; }
Routine GUIManager::ShowMarathonPanelRoutine() { co_return; }
