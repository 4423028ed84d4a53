// The level grid: one page of 16 level buttons per stage, the page buttons, and the line that
// tells the best of the level the focus is on.
#include "content/screen_parts.h"
#include "platform/engine/effects.h"
#include "progress/level_browser.h"
#include "progress/level_guide.h"
#include "progress/level_info.h"
#include "progress/stage_manager.h"
#include "ui/gui_manager.h"
#include "ui/panel_feedback.h"

using namespace UiKit;
using namespace ScreenParts;

namespace {

/// The three grids under the levels panel: buttons "Level1" to "Level48" with a lock, a label and
/// three stars each, and the page buttons "PreviousPage" and "NextPage".
void BuildLevelGrids(Engine& engine, SceneObject& levelsPanel, StageManager& stages) {
    // Buttons sit 160 apart and are 130 wide, which leaves 30 between them. The columns start at x
    // 70, 230, 390 and 550, and the rows, 180 apart, at y 300, 480, 660 and 840, so the last row
    // ends at 970, above the page buttons at 1020.
    constexpr float kCell = 160, kButton = 130, kLeft = 70, kTop = 300;
    // Addresses of the stage manager's own fields, so the loop below can fill each one as it
    // builds that stage's grid.
    SceneObject** grids[] = {&stages.Stage1GRID, &stages.Stage2GRID, &stages.Stage3GRID};
    for (int stage = 1; stage <= 3; ++stage) {
        SceneObject& grid = MakePanel(engine, &levelsPanel, "Stage" + std::to_string(stage) + "GRID",
                                      {0, 240, kCanvasWidth, 760}, {0, 0, 0, 0}, 11);
        *grids[stage - 1] = &grid;
        MakeLabel(engine, grid, "StageTitle" + std::to_string(stage), Centered(240, 680, 50),
                  "STAGE " + std::to_string(stage), 40);
        for (int i = 0; i < 16; ++i) {
            // Levels are numbered across the stages: stage 2 starts at 1 * 16 + 0 + 1 = 17 and
            // stage 3 ends at 2 * 16 + 15 + 1 = 48.
            int number = (stage - 1) * 16 + i + 1;
            // The integer division i / 4 gives the row, and the remainder the column: i = 6 is
            // column 2, row 1, so x 390 and y 480.
            Rect cell{kLeft + (i % 4) * kCell, kTop + (i / 4) * 180.0f, kButton, kButton};
            Button& button = MakeButton(engine, grid, "Level" + std::to_string(number), cell, "", "OnClick",
                                        nullptr, kQuietButtonColor);
            SceneObject& object = button.Object();
            LevelInfo& info = object.Add<LevelInfo>();
            info.LevelIndex = number;
            info.StageIndex = stage;
            // The action is added here, not in MakeButton, because LevelInfo can only be added
            // once the button's object exists.
            button.AddOnClick("OnClick", [&info] { info.OnClick(); });
            WidgetMotion& shake = object.Add<WidgetMotion>();
            shake.kind = WidgetMotion::Kind::Shake;
            shake.seconds = 0.4f;
            shake.distance = 12;
            Label& label = MakeLabel(engine, object, "levelLabel", {cell.x, cell.y + 10, cell.w, 70},
                                     std::to_string(number), 48);
            MakeSprite(engine, object, "lock", {cell.x + 35, cell.y + 20, 60, 60}, "lock");
            const Rect starAt[3] = {{cell.x + 12, cell.y + 88, 32, 32},
                                    {cell.x + 50, cell.y + 88, 32, 32},
                                    {cell.x + 88, cell.y + 88, 32, 32}};
            // Under the label, so they go with it: shown on open levels, hidden with a lock.
            StarOutlines(engine, label.Object(), "starOutline", starAt, label.depth);
            for (int s = 0; s < 3; ++s) {
                // The stars hang from the button's object, not from the label as the outlines do,
                // so each can be switched on by itself through info. They start hidden.
                Sprite& star = MakeSprite(engine, object, "star" + std::to_string(s + 1), starAt[s], "star");
                (s == 0 ? info.star1 : s == 1 ? info.star2 : info.star3) = &star.Object();
                star.Object().SetActive(false);
            }
        }
        // Only the first stage's grid is left active, so the panel starts on one page and not on
        // three laid over each other.
        if (stage > 1) grid.SetActive(false);
    }
    for (const char* name : {"PreviousPage", "NextPage"}) {
        // The name decides the side, the caption and the dimmer's direction. The gap between the
        // two buttons, x 260 to 460, is where the MENU button goes.
        bool next = std::string(name) == "NextPage";
        Button& page = MakeButton(engine, levelsPanel, name, {next ? 460.0f : 60.0f, 1020, 200, 90},
                                  next ? ">" : "<", "OnClick", nullptr, kQuietButtonColor);
        LevelBrowser& browser = page.Object().Add<LevelBrowser>();
        page.AddOnClick("OnClick", [&browser] { browser.OnClick(); });
        page.Object().Add<PageDimmer>().next = next;
    }
}

}  // namespace

// Builds the hidden levels panel and hands it to gui, while the grids go to stages.
void BuildLevelScreens(Engine& engine, SceneObject& root, GUIManager& gui, StageManager& stages) {
    SceneObject& levels = FullPanel(engine, root, "LevelsPanel", "LEVELS");
    gui.LevelsPanel = &levels;
    BuildLevelGrids(engine, levels, stages);
    MakeButton(
        engine, levels, "LevelsMenuButton", {275, 1020, 170, 90}, "MENU", "OnMainMenuClicked",
        [&gui] { gui.OnMainMenuClicked(); }, kQuietButtonColor);
    // The guide keeps a pointer to this label, which starts empty.
    levels.Add<LevelGridGuide>().best =
        &MakeLabel(engine, levels, "LevelBestLabel", Centered(1122, 680, 50), "", 32, {1, 0.9f, 0.6f, 1});
}
