// The REPLAYS screen: the kept flights a page at a time, each row with its WATCH.
#include "ui/replays_screen.h"

#include "content/screen_parts.h"
#include "platform/engine/widgets.h"
#include "ui/gui_manager.h"

using namespace UiKit;
using namespace ScreenParts;

// Makes a fixed set of empty rows once and gives ReplaysScreen pointers to their parts, so turning
// the page needs no new objects.
void BuildReplaysScreen(Engine& engine, SceneObject& root, GUIManager& gui) {
    constexpr float kTop = 250, kRowH = 118;
    constexpr Color kRow{1, 1, 1, 0.08f};
    SceneObject& panel = FullPanel(engine, root, "ReplaysPanel", "REPLAYS");
    gui.ReplaysPanel = &panel;
    gui.ownPanels.push_back(&panel);
    ReplaysScreen& screen = panel.Add<ReplaysScreen>();
    for (int i = 0; i < ReplaysScreen::kRows; ++i) {
        // Rows start 118 apart and are 106 high, a gap of 12: the third begins at 250 + 118 * 2 =
        // 486.
        const float y = kTop + kRowH * static_cast<float>(i);
        const std::string n = std::to_string(i + 1);
        SceneObject& row =
            MakePanel(engine, &panel, "ReplayRow" + n, {30, y, kCanvasWidth - 60, kRowH - 12}, kRow, 11);
        ReplaysScreen::Row r;
        r.row = &row;
        r.title = &MakeLabel(engine, row, "ReplayTitle" + n, {50, y + 8, 470, 46}, "", 30);
        r.title->align = TextAlign::Left;
        r.detail =
            &MakeLabel(engine, row, "ReplayDetail" + n, {50, y + 54, 470, 40}, "", 24, {0.8f, 0.85f, 1, 1});
        r.detail->align = TextAlign::Left;
        // The index is captured by value because the loop variable is gone when the button is
        // pressed. Names count from 1 but Watch from 0: "ReplayWatch1" calls Watch(0).
        MakeButton(
            engine, row, "ReplayWatch" + n, {530, y + 14, 150, 78}, "WATCH", "OnWatchReplay" + n,
            [&screen, i] { screen.Watch(i); }, kQuietButtonColor);
        // Pushed in order, so rows[i] is the row whose button calls Watch(i).
        screen.rows.push_back(r);
    }
    // Placed below the space of six rows, at 250 + 118 * 6 + 4 = 962. The 6 is written out, so a
    // change to kRows does not move the note.
    screen.note = &MakeLabel(engine, panel, "ReplaysNote", Centered(kTop + kRowH * 6 + 4, 680, 50), "", 28);
    screen.previous = &MakeButton(
                           engine, panel, "ReplaysPrevious", {60, 1020, 200, 90}, "<", "OnReplaysPrevious",
                           [&screen] { screen.Page(-1); }, kQuietButtonColor)
                           .Object();
    screen.next = &MakeButton(
                       engine, panel, "ReplaysNext", {460, 1020, 200, 90}, ">", "OnReplaysNext",
                       [&screen] { screen.Page(+1); }, kQuietButtonColor)
                       .Object();
    // Runs the same command as the settings screen's BACK button, so a change to
    // OnBackFromSettings affects both screens.
    MakeButton(
        engine, panel, "ReplaysMenuButton", {275, 1020, 170, 90}, "MENU", "OnBackFromSettings",
        [&gui] { gui.OnBackFromSettings(); }, kQuietButtonColor);
}
