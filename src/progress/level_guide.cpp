/*
 * Reads the stage records to pick the level the grid should open on and to word a level's best
 * result. The two free functions only read the StageManager they are given. OnFrame finds the
 * focused button each frame, passes its LevelIndex to LevelBestText, and writes the label only
 * when the text differs.
 */
#include "progress/level_guide.h"

#include "platform/engine/widgets.h"
#include "progress/level_info.h"

namespace {

constexpr std::int32_t kLevels = 48;

}  // namespace

std::int32_t NextLevelToPlay(const StageManager& stages) {
    // Zero means none found, as ids start at 1. With levels 1 to 3 won with 3, 2 and 1 stars and
    // the rest locked, firstShort ends at 2, which is returned.
    std::int32_t lastOpen = 0, firstShort = 0;
    for (std::int32_t id = 1; id <= kLevels; ++id) {
        const StageManager::Level* level = stages.FindLevel(id);
        if (!level || level->isLocked) continue;
        if (!LevelWon(*level)) return id;
        if (firstShort == 0 && level->starsCollected < 3) firstShort = id;
        lastOpen = id;
    }
    if (firstShort != 0) return firstShort;
    return lastOpen != 0 ? lastOpen : 1;
}

std::string LevelBestText(const StageManager& stages, std::int32_t level) {
    const std::string name = "LEVEL " + std::to_string(level) + "   ";
    const StageManager::Level* record = stages.FindLevel(level);
    if (!record || record->isLocked) return name + "locked";
    if (!LevelWon(*record)) return name + "not won yet";
    std::string stars;
    for (int s = 1; s <= 3; ++s)
        stars += s <= record->starsCollected ? "\xE2\x98\x85" : "\xE2\x98\x86";  // ★ ☆
    return name + stars + "   " + std::to_string(record->attempts) +
           (record->attempts == 1 ? " attempt   " : " attempts   ") +
           (record->difficulty == StageManager::Difficulty::NORMAL ? "NORMAL" : "EASY");
}

void LevelGridGuide::OnFrame() {
    if (!best) return;
    Widget* focus = GetEngine().Widgets().Focus();
    const LevelInfo* info = focus ? focus->Object().Get<LevelInfo>() : nullptr;
    const StageManager* stages = GetEngine().FindObjectOfType<StageManager>();
    std::string text = info && stages ? LevelBestText(*stages, info->LevelIndex) : "";
    if (best->text != text) best->text = std::move(text);
}
