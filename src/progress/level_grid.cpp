// The level grid's drawing: locks, labels and stars of the three stage pages.
#include <algorithm>
#include <cstdint>
#include <string>

#include "progress/level_info.h"
#include "progress/stage_manager.h"

namespace {
void Show(SceneObject* object, bool shown) {
    if (object) object->SetActive(shown);
}
}  // namespace

// Changes only what the button shows; the lock in the level's record is untouched.
void StageManager::UnlockFirstLevel() {
    if (!Stage1GRID) return;
    if (SceneObject* first = Stage1GRID->FindChild("Level1")) {
        Show(first->FindChild("lock"), false);
        Show(first->FindChild("levelLabel"), true);
    }
}

// Each page starts one past the previous record's maxLevelIndex, so maxima of 16, 32 and 48 give
// pages 1 to 16, 17 to 32 and 33 to 48.
void StageManager::InitLevelsUI() {
    SceneObject* grids[] = {Stage1GRID, Stage2GRID, Stage3GRID};
    const Stage* stages[] = {&stage1, &stage2, &stage3};
    // Walks the levels each record holds within its range, so a stored record with odd bounds
    // costs no more than its levels.
    std::int64_t first = 1;
    for (int s = 0; s < 3; ++s) {
        const std::int64_t last = stages[s]->maxLevelIndex;
        const auto& levels = stages[s]->levels;
        SceneObject* grid = grids[s];
        // After a maximum of INT32_MAX, first no longer fits the map's key type, and no higher
        // level can exist.
        if (first > INT32_MAX) break;
        for (auto it = levels.lower_bound(static_cast<std::int32_t>(std::max<std::int64_t>(first, INT32_MIN)));
             grid && it != levels.end() && it->first <= last; ++it) {
            SceneObject* button = grid->FindChild("Level" + std::to_string(it->first));
            if (!button) continue;
            ShowStarsForLevel(it->first, it->second.starsCollected, grid);
            Show(button->FindChild("lock"), it->second.isLocked);
            Show(button->FindChild("levelLabel"), !it->second.isLocked);
        }
        // Advances even when this grid is null, so the next page still starts at its own first
        // level.
        first = last + 1;
    }
}

// A count of 2 shows star1 and star2; a count outside 1 to 3 shows none. Without a grid, button or
// LevelInfo nothing changes.
void StageManager::ShowStarsForLevel(std::int32_t levelIndex, std::int32_t starsCollected, SceneObject* StageGRID) {
    SceneObject* button = StageGRID ? StageGRID->FindChild("Level" + std::to_string(levelIndex)) : nullptr;
    LevelInfo* info = button ? button->Get<LevelInfo>() : nullptr;
    if (!info) return;
    // Cleared first, because a redraw may find stars left on by an earlier one.
    Show(info->star1, false);
    Show(info->star2, false);
    Show(info->star3, false);
    if (starsCollected >= 1 && starsCollected <= 3) Show(info->star1, true);
    if (starsCollected >= 2 && starsCollected <= 3) Show(info->star2, true);
    if (starsCollected == 3) Show(info->star3, true);
}
