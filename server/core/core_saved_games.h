// Saved games: a player's named copies, each write based on the version it read, so that no
// device overwrites another's progress unseen.
#pragma once

#include <string>
#include <vector>

#include "server/core/core.h"

/// The player's saved game; one never written is empty at version 0.
SavedGame LoadSavedGame(Core& core, const std::string& playerId, const std::string& name);

/// The player's saved games, without their bytes.
std::vector<SavedGameSummary> SavedGamesOf(Core& core, const std::string& playerId);

/// Writes the saved game when basedOn is its current version; otherwise nothing changes and
/// the outcome carries the current copy.
SavedGameWriteOutcome WriteSavedGame(Core& core, const std::string& playerId, const std::string& name,
                                     std::int64_t basedOn, const SavedGameWrite& write);
