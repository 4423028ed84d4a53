// The stage model: three stages of 16 levels, their locks, stars, attempts and difficulties.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/engine.h"

/// Owns the player's progress through the 48 levels; draws the level grid (level_grid.cpp).
class StageManager : public Behaviour {
public:
    enum class Difficulty : std::int32_t { EASY = 0, NORMAL = 1 };

    /// One level's record.
    struct Level {
        std::int32_t id = 0;
        std::int32_t starsCollected = 0;
        std::int32_t attempts = 0;
        bool isLocked = false;
        Difficulty difficulty = Difficulty::EASY;
        friend bool operator==(const Level&, const Level&) = default;
    };

    /// One stage's record, stored as compact JSON under PREF_STAGE.
    struct Stage {
        std::int32_t id = 0;
        std::int32_t numberOfLevels = 0;
        std::int32_t maxLevelIndex = 0;
        std::int32_t starsCollected = 0;
        std::string PREF_STAGE;
        std::map<std::int32_t, Level> levels;
        friend bool operator==(const Stage&, const Stage&) = default;
    };

    static constexpr const char* PREF_STAGE1 = "tq2_stage1";
    static constexpr const char* PREF_STAGE2 = "tq2_stage2_extnd";
    static constexpr const char* PREF_STAGE3 = "tq2_stage3";
    /// What an absent stage key reads as (the C library claims the plain name NAN as a macro).
    static constexpr const char* NAN_TEXT = "NAN";

    std::int32_t CurrentMarathonStage = 1;
    SceneObject* Stage1GRID = nullptr;
    SceneObject* Stage2GRID = nullptr;
    SceneObject* Stage3GRID = nullptr;
    Difficulty gameDifficulty = Difficulty::EASY;

    /// Builds or loads the three records; called once by the hub at its start.
    void InitStage();
    /// Loads the stored record of the stage, or builds and stores a new one.
    Stage PopulateStage(Stage stage);
    /// Fills a new record's levels and stores the record.
    void PopulateLevels(Stage& stage);
    /// Writes all three records.
    void SaveProgressToPrefs();
    /// Records the win of the current level in stage stageIndex.
    void UpdateLevelData(std::int32_t starsCollected, std::int32_t stageIndex);
    /// Opens the level after the current one, then writes all records.
    void UnlockNextLevel();
    /// Opens one level, then writes all records and submits the progress score.
    void UnlockLevelWithID(std::int32_t levelID, std::int32_t stageIndex);
    /// Stamps every level with gameDifficulty, then writes all records.
    void SetLevelDifficultyFix();
    /// The number of stages: 3.
    std::int32_t GetMaxStages() const { return MAX_STAGES; }
    /// The global number of the stage's last level; 1 for a number other than 1 to 3.
    std::int32_t GetMaxLevelIndex(std::int32_t stageIndex) const;
    /// How many levels of the stage are open; 0 for a number other than 1 to 3.
    std::int32_t GetLevelsUnlocked(std::int32_t stageIndex) const;
    /// The progress score SaveLevelProgress submits: (B - attempts) x level number summed over the
    /// won levels, B 150 for a level won on NORMAL and 100 on EASY; kept within the 32-bit range.
    std::int32_t ProgressScore() const;
    /// Opens the first levelsUnlockedCount levels of the stage, in memory only.
    void RestoreUnlockedLevelsFromCloud(std::int32_t levelsUnlockedCount, std::int32_t stageIndex);
    /// Submits the progress score to the leaderboard of the current difficulty, as the next-level
    /// command does; a win that opens a level sends it too, so the board never lags behind.
    void SubmitProgressScore();
    /// Takes another device's result of a level (its id, stars, attempts and difficulty) where it
    /// is better than this one's: won before not won, then more stars, then fewer attempts, then
    /// NORMAL before EASY. A level so won is open. In memory only; true when the level changed.
    bool TakeBetterResult(const Level& other);
    /// The record of level levelID of any stage, or null when no stage holds it.
    const Level* FindLevel(std::int32_t levelID) const;
    /// The level's isLocked flag itself: true means locked.
    bool IsUnlocked(std::int32_t levelID, std::int32_t stageIndex) const;

    // The level grid (level_grid.cpp).
    void UnlockFirstLevel();
    void InitLevelsUI();

    /// The record of stage 1, 2 or 3 (tests and the grid read them); null for any other number.
    const Stage* GetStage(std::int32_t stageIndex) const;

private:
    /// Writes the score of every won level to the leaderboard of the current difficulty.
    void SaveLevelProgress();
    /// Keeps a stored value that is not a valid record under the next free numbered .corrupt key,
    /// then builds the record again from the valid levels of salvaged and stores it.
    Stage RepairStage(Stage salvaged, const std::string& storedText, const std::string& fault);
    void ShowStarsForLevel(std::int32_t levelIndex, std::int32_t starsCollected, SceneObject* StageGRID);
    Stage* StageAt(std::int32_t stageIndex);
    /// The level numbers a stage covers: from the previous stage's last level + 1 to its own last.
    std::pair<std::int64_t, std::int64_t> RangeOf(std::int32_t stageIndex) const;

    std::int32_t MAX_STAGES = 3;
    Stage stage1, stage2, stage3;
};

/// Whether the level was ever won: a win always leaves its attempt counter, 1 or more.
bool LevelWon(const StageManager::Level& level);
/// Whether a is a better result of its level than b (see TakeBetterResult).
bool BetterResult(const StageManager::Level& a, const StageManager::Level& b);

/// The stored text of a stage record: compact JSON, members in field order, levels ascending.
std::string StageToJson(const StageManager::Stage& stage);
/// Parses a stored stage text as it stands; nothing when it is not a stage record at all.
std::optional<StageManager::Stage> StageFromJson(std::string_view text);

/// A stored stage text held against the rules of its stage.
struct StageRecordCheck {
    /// Valid: the record exactly as stored. Otherwise the stage's own id, numberOfLevels,
    /// maxLevelIndex and key with only those stored levels that are valid.
    StageManager::Stage stage;
    /// Empty when the text is a valid record; otherwise the first reason it is not.
    std::string fault;
};

/// Checks a stored text as the record of stage 1, 2 or 3. Valid means: the stage's id,
/// numberOfLevels 16, the stage's maxLevelIndex (16, 32, 48), exactly the stage's level numbers
/// as keys, each level with its own number as id, starsCollected 0 to 3, attempts 0 or more,
/// a true or false isLocked and difficulty 0 or 1; and level 1 open, or nothing could be played.
StageRecordCheck CheckStageRecord(std::string_view text, std::int32_t stageIndex);
