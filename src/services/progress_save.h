// The game's own saved game beside the cloud record: every won level's stars, attempts and
// difficulty, so that another device of the player shows what this one won. The cloud record
// stays as it is; this one is merged the same way, on load and before every save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/games/games_client.h"
#include "progress/stage_manager.h"

/// The won levels as the saved game stores them, compact JSON in level order:
/// {"levels":[{"id":1,"stars":3,"attempts":1,"difficulty":1},...]} (difficulty 0 EASY, 1 NORMAL).
std::string ProgressRecordToJson(const std::vector<StageManager::Level>& won);

/// Reads stored bytes: UTF-8 JSON, an object whose "levels" is a list of won levels. A level that
/// is not a number 1 to 48 with 0 to 3 stars, 1 or more attempts and a difficulty of 0 or 1 is
/// left out, with an error line; nothing, with an error line, when the bytes are not such an
/// object at all. Other members are ignored.
std::optional<std::vector<StageManager::Level>> ProgressRecordFromBytes(
    const std::vector<std::uint8_t>& bytes);

/// Opens, reads, merges and writes the saved game kName, as the cloud record's flow does.
class ProgressSave {
public:
    static constexpr const char* kName = "skyrocket-progress";

    /// Reads the saved game, takes its better results and writes the merged ones back.
    void Save();
    /// Reads the saved game and takes its better results; writes only a saved game just created.
    void Load();

private:
    void Opened(bool saving, GamesStatus status, SavedGameHandle game);
    void Read(bool saving, GamesStatus status, const std::vector<std::uint8_t>& data);
    /// Takes, level by level, the stored results better than the local ones.
    void Merge(const std::vector<StageManager::Level>& stored);
    void Commit();
    void Written(GamesStatus status, SavedGameHandle game);

    SavedGameHandle current_;
    /// Commits in a row that found the saved game changed elsewhere; past the most the save gives
    /// up until the next won level, as the cloud record's does.
    static constexpr int kMostConflicts = 3;
    int conflicts_ = 0;
};
