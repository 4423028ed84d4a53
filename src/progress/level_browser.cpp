/*
 * Turns a click on a page button into a page change: it steps the GUI's stage index, hides the
 * three grids, shows the matching one and has the stage model redraw the level buttons.
 */
#include "progress/level_browser.h"

#include "core/game_master.h"
#include "progress/stage_manager.h"
#include "ui/gui_manager.h"

void LevelBrowser::OnClick() {
    GUIManager* gui = GUIManager::Instance();
    GameMaster* hub = GameMaster::Instance();
    if (!gui || !hub) return;
    StageManager& stages = *hub->stageManager;
    const std::string& name = Object().Name();
    if (name.find("Next") != std::string::npos && gui->StageIndex < stages.GetMaxStages()) ++gui->StageIndex;
    if (name.find("Previous") != std::string::npos && gui->StageIndex > 1) --gui->StageIndex;
    // Hiding all three first leaves at most one page visible.
    DisableAllStageGRID();
    SceneObject* grids[] = {stages.Stage1GRID, stages.Stage2GRID, stages.Stage3GRID};
    // Index 2 picks grids[1]; an index outside 1 to 3 leaves every page hidden.
    if (gui->StageIndex >= 1 && gui->StageIndex <= 3 && grids[gui->StageIndex - 1])
        grids[gui->StageIndex - 1]->SetActive(true);
    stages.InitLevelsUI();
}

void LevelBrowser::DisableAllStageGRID() {
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    StageManager& stages = *hub->stageManager;
    for (SceneObject* grid : {stages.Stage1GRID, stages.Stage2GRID, stages.Stage3GRID})
        if (grid) grid->SetActive(false);
}
