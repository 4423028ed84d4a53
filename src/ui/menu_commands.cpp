// The menu commands: what the buttons, switches and pop-up lists of the panels do.
#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/settings.h"
#include "ui/gui_manager.h"

void GUIManager::OnPauseClicked() {}
void GUIManager::OnResumeClicked() {}
void GUIManager::OnRetryButtonClicked() {}
void GUIManager::RetryMarathonClicked() {}
void GUIManager::OnMainMenuClicked() {}
void GUIManager::OnNextLevelClicked() {}
void GUIManager::OnPlayLevelsClick() {}
void GUIManager::OnHelpOKClick() {}
void GUIManager::ShowLevels() {}
void GUIManager::OnPlayMarathonClick() {}
void GUIManager::OnStage1MarathonClicked() {}
void GUIManager::OnStage2MarathonClicked() {}
void GUIManager::OnStage3MarathonClicked() {}
void GUIManager::OnOKInfoPanelClicked() {}
void GUIManager::OnOKInfoMarathonPanelClicked() {}
void GUIManager::OnSettingsPanelClicked() {}
void GUIManager::OnBackFromSettings() {}
void GUIManager::OnShowLBClicked() {}
void GUIManager::OnShowAchievementsClicked() {}
void GUIManager::OnGPGLoginClicked() {}
void GUIManager::OnRateUsClicked() {}
void GUIManager::OnDifficultyChanged() {}
void GUIManager::OnDifficultyChangedHelp() {}
void GUIManager::SetGameDifficulty(const std::string&) {}
void GUIManager::OnAudioChanged() {}
void GUIManager::OnMusicChanged() {}
void GUIManager::HandleBackButton() {}
