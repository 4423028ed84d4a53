// The games service's catalog: the game's six leaderboards and five achievements by identifier,
// with the names and descriptions the service's screens show.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// One leaderboard. Higher scores rank first on every board.
struct CatalogBoard {
    std::string_view id;    ///< the games-service identifier, from the build settings
    std::string_view name;  ///< "Champion (NORMAL)"
    bool metres;            ///< a marathon height in metres; else points
};

/// One achievement.
struct CatalogAchievement {
    std::string_view id;
    std::string_view name;         ///< "That was easy"
    std::string_view description;  ///< "a level won within two attempts"
};

/// The boards in the order the screens list them.
std::span<const CatalogBoard> CatalogBoards();
/// The achievements in the order the screens list them.
std::span<const CatalogAchievement> CatalogAchievements();
/// The board or achievement with this identifier, or null.
const CatalogBoard* FindCatalogBoard(std::string_view id);
const CatalogAchievement* FindCatalogAchievement(std::string_view id);

/// A score as a board shows it: "1,234 m" on a marathon board, "1,234" points elsewhere.
std::string FormatScore(const CatalogBoard* board, std::int64_t score);
