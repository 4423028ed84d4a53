/*
 * Passes saved-game calls straight to the storage, adding just the current time to a write; the
 * comparison with basedOn happens there, and its outcome is returned unchanged.
 */
#include "server/core/core_saved_games.h"

SavedGame LoadSavedGame(Core& core, const std::string& playerId, const std::string& name) {
    return core.storage.LoadSavedGame(playerId, name);
}

SavedGameWriteOutcome WriteSavedGame(Core& core, const std::string& playerId, const std::string& name,
                                     std::int64_t basedOn, const SavedGameWrite& write) {
    return core.storage.WriteSavedGame(playerId, name, basedOn, write, core.now());
}

std::vector<SavedGameSummary> SavedGamesOf(Core& core, const std::string& playerId) {
    return core.storage.SavedGamesOf(playerId);
}
