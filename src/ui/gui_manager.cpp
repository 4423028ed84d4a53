// The screen manager's life as a behaviour: made, bound to the game state, started, and given
// each frame's keys.
#include "ui/gui_manager.h"

#include "build_settings.h"
#include "core/game_master.h"
#include "platform/ads/ads.h"
#include "platform/engine/widgets.h"
#include "platform/store/settings.h"
#include "ui/house_ads.h"
#include "ui/volume_control.h"

GUIManager::GUIManager() = default;
GUIManager::~GUIManager() = default;

void GUIManager::OnEnabled() {
    // HideAllAndShow works from this list, so it is filled before the state change below.
    AllGamePanels = {MainPanel,  LevelsPanel, HUDPanel,      WONPanel,      PausePanel,        HelpPanel,
                     SoonPanel,  RetryPanel,  MarathonPanel, SettingsPanel, MarathonStagePanel};
    // The screen flow: bound once, then the game starts on the main menu.
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    // Bound before SetGameState, or the change to MAIN would go by unheard.
    hub->OnGameStateChange.Add(this, &GUIManager::OnGameStateChanged);
    hub->SetGameState(GameMaster::GameState::MAIN);
}

void GUIManager::OnStarted() {
    VolumeControl::ApplyStored(GetEngine());  // before the first sound
    bannerView_Bottom = Ads().CreateBanner(BuildSettings::kBannerAdUnit, AdSize{320, 50}, AdPosition::Bottom);
    bannerView_Bottom->LoadAd(AdRequest{});
    bannerView_Bottom->Show();
    SetAudioAndMusic();
    // The switch of the game's own content in the ads' places, as stored; on by default.
    if (SceneObject* toggle = SettingsPanel ? SettingsPanel->FindDescendant("HouseAdsToggle") : nullptr)
        toggle->Get<Toggle>()->SetValue(Settings().GetInt(HouseAdsFeed::kSetting, 1) == 1);
}

void GUIManager::OnFrame() {
    HandleBackButton();
    HandleShortcuts();
}
