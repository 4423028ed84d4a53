// Where the level grid sends the player: the next level to play, on which the grid opens, and the
// best result of the level the focus is on, told under the grid.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/engine.h"
#include "progress/stage_manager.h"

class Label;

/// The first open level not won yet; when every open level is won, the first with fewer than
/// three stars; else the last open level (1 when the records hold none).
std::int32_t NextLevelToPlay(const StageManager& stages);

/// The best of a level as the grid tells it: "LEVEL 7   ★★☆   4 attempts   NORMAL", "LEVEL 8   not
/// won yet", "LEVEL 9   locked".
std::string LevelBestText(const StageManager& stages, std::int32_t level);

/// Lives on the levels panel: tells the best of the level whose button has the focus.
class LevelGridGuide : public Behaviour {
public:
    Label* best = nullptr;

    void OnFrame() override;
};
