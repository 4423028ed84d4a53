// The per-level attempt counters and the marathon's level draw.
#pragma once

#include <cstdint>
#include <string>

/// Static helpers acting on the hub's current level and the stage model's marathon stage.
struct GameUtils {
    GameUtils() = delete;
    /// "attempts" followed by the level number.
    static std::string AttemptsKey(std::int32_t level);
    static void ResetTotalAttemptOnCurrentLevel();
    static std::int32_t GetTotalAttemptsOnCurrentLevel();
    static void SetTotalAttemptsOnCurrentLevel();
    static std::int32_t FindRandomLevelToLoad();
};
