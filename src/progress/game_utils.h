// The per-level attempt counters and the marathon's level draw.
//
// The class is one; its work is in two files: game_utils.cpp (the counters, which the stage model
// reads) and marathon_draw.cpp (the draw, which reads the stage model).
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
