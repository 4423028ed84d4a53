// How high a progress score a player's saved game allows. The progress score adds, for every won
// level, (150 - attempts) x the level's number at NORMAL (100 at EASY), so a level won once at
// its best is worth 149 x its number; only an open level can have been won.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "server/base/base64.h"

/// Open levels of each stage, as the game's saved game counts them (its first levels open first).
using OpenLevels = std::array<std::int32_t, 3>;

/// The counts in the game's saved-game record ({"levelsUnlocked":5,"levels2Unlocked":0,...}):
/// each within 0 to 16, and stage 1 at least 1 (its first level is open in every game). Bytes
/// that are no such record, or no saved game at all, read as a fresh game: level 1 alone.
OpenLevels OpenLevelsOf(const std::optional<Bytes>& savedGame);

/// The highest progress score those open levels allow: every one of them won on its first
/// attempt at NORMAL. A fresh game allows 149, all 48 levels 175,224.
std::int64_t ProgressBound(const OpenLevels& open);
