// The game's leaderboards and achievements as the server knows them: their identifiers (the
// games-service identifiers the game reports to), names, units and the scores a board can hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One leaderboard. Higher scores rank first on every board.
struct Board {
    std::string id;
    std::string name;
    std::string unit;         // "points" or "m"
    std::int64_t minScore;    // the lowest score the game can report to it
    std::int64_t maxScore;    // the highest
    bool marathon;            // a marathon height, whose flight a replay can show
};

/// One achievement.
struct AchievementInfo {
    std::string id;
    std::string name;
    std::string description;
};

/// The fixed list of boards and achievements, from the build settings.
class Catalog {
public:
    /// The game's own catalog.
    static const Catalog& Game();

    const std::vector<Board>& Boards() const { return boards_; }
    const std::vector<AchievementInfo>& Achievements() const { return achievements_; }
    /// The board with this id, or null.
    const Board* FindBoard(std::string_view id) const;
    /// The achievement with this id, or null.
    const AchievementInfo* FindAchievement(std::string_view id) const;

private:
    Catalog();

    std::vector<Board> boards_;
    std::vector<AchievementInfo> achievements_;
};
