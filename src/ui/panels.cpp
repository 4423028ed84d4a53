// The panels: which one is shown, the in-flight display, the banner and the sound switches.
#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/ads/ads.h"
#include "platform/engine/audio.h"
#include "platform/engine/widgets.h"
#include "platform/store/settings.h"
#include "ui/gui_manager.h"

// A panel counts as shown when it is active all the way up and, if it carries a Panel widget, that
// widget is enabled too. An object without the widget is judged by its activity alone; a null or
// destroyed one is not shown.
bool IsPanelShown(const SceneObject* panel) {
    if (!panel || !panel->ActiveInHierarchy() || panel->Destroyed()) return false;
    const Panel* widget = panel->Get<Panel>();
    return !widget || widget->enabled;
}

// Null leaves the listed panels all hidden. The chosen panel goes on last, since it may stand in
// one of the two lists itself.
void GUIManager::HideAllAndShow(SceneObject* panelToShow) {
    for (SceneObject* panel : AllGamePanels)
        if (panel) panel->SetActive(false);
    for (SceneObject* panel : ownPanels)
        if (panel) panel->SetActive(false);
    if (panelToShow) panelToShow->SetActive(true);
}

void GUIManager::ShowPanel(SceneObject* panelToShow) {
    if (panelToShow) panelToShow->SetActive(true);
}

void GUIManager::HidePanel(SceneObject* panelToHide) {
    if (panelToHide) panelToHide->SetActive(false);
}

void GUIManager::ShowHUDPanel() {
    HideAllAndShow(HUDPanel);
    // With the music switch off only the in-flight loop is stopped here, so STARTGAME stops the
    // main loop itself before it calls this.
    if (Settings().GetInt(GameConstants::PREF_MUSIC, 1) == 1) {
        ingameLoop->Play();
        mainLoop->Stop();
    } else {
        ingameLoop->Stop();
    }
    GameMaster* hub = GameMaster::Instance();
    if (heightDisplay) heightDisplay->SetActive(hub && hub->GAMEMODE == GameMaster::GameMode::MARATHON);
}

void GUIManager::ShowAdmbobAds() {
    if (bannerView_Bottom) bannerView_Bottom->Show();
}

void GUIManager::SetAudioAndMusic() {
    SettingsStore& settings = Settings();
    // A missing switch reads as 1, and writing the value back stores that default, so both keys
    // exist after the first call.
    int audio = settings.GetInt(GameConstants::PREF_AUDIO, 1);
    settings.SetInt(GameConstants::PREF_AUDIO, audio);
    AudioToggle->Get<Toggle>()->SetValue(audio == 1);
    int music = settings.GetInt(GameConstants::PREF_MUSIC, 1);
    settings.SetInt(GameConstants::PREF_MUSIC, music);
    if (settings.GetInt(GameConstants::PREF_MUSIC, 1) == 1) {
        MusicToggle->Get<Toggle>()->SetValue(true);
        mainLoop->Play();
    } else {
        MusicToggle->Get<Toggle>()->SetValue(false);
    }
}
