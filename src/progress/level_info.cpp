/*
 * Ties a grid button to its level. OnCreated derives the object's name and label from LevelIndex;
 * OnClick gives the hub the level and stage before it asks for STARTGAME.
 */
#include "progress/level_info.h"

#include <string>

#include "core/game_master.h"
#include "platform/base/log.h"
#include "platform/engine/widgets.h"
#include "progress/stage_manager.h"

void LevelInfo::OnCreated() {
    Object().SetName("Level" + std::to_string(LevelIndex));
    if (SceneObject* label = Object().FindChild("levelLabel"))
        if (Label* text = label->Get<Label>()) text->text = std::to_string(LevelIndex);
}

void LevelInfo::OnClick() {
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    hub->CurrentLevel = LevelIndex;
    Log::Info("CurrentLevel: " + std::to_string(LevelIndex));
    // IsUnlocked answers true for a level that is locked or missing from the record, so true ends
    // the click.
    if (hub->stageManager->IsUnlocked(LevelIndex, StageIndex)) {
        Log::Info("Level " + std::to_string(LevelIndex) + " is locked");
        return;
    }
    hub->CurrentLevel = LevelIndex;
    hub->CurrentStage = StageIndex;
    hub->SetGameState(GameMaster::GameState::STARTGAME);
}
