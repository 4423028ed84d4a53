/*
 * Holds the boards and achievements as compile-time tables and formats scores for display. The
 * lookups scan a table and return a pointer into it, so results stay valid for the whole run and
 * are not to be freed. A board found this way can go straight into FormatScore, which accepts null
 * as well.
 */
#include "platform/games/games_catalog.h"

#include <array>

#include "build_settings.h"

namespace {

using namespace BuildSettings;

// The server keeps its own copy of these names (server/core/catalog.cpp); a test holds the two together.
constexpr std::array kBoards{
    CatalogBoard{leaderboard_tarvel_champion, "Champion (NORMAL)", false},
    CatalogBoard{leaderboard_tarvel_champion__easy, "Champion (EASY)", false},
    CatalogBoard{leaderboard_marathon_1__17, "Marathon, stage 1", true},
    CatalogBoard{leaderboard_marathon_17__32, "Marathon, stage 2", true},
    CatalogBoard{leaderboard_marathon_33__48, "Marathon, stage 3", true},
    CatalogBoard{leaderboard_marathon__easy, "Marathon (EASY)", true},
};

constexpr std::array kAchievements{
    CatalogAchievement{achievement_that_was_easy, "That was easy", "a level won within two attempts"},
    CatalogAchievement{achievement_almost_a_decade, "Almost a decade", "a level won after ten attempts or more"},
    CatalogAchievement{achievement_never_give_up, "Never give up", "a level won after more than fifty attempts"},
    CatalogAchievement{achievement_spider_in_me, "Spider in me", "a level won after a hundred attempts or more"},
    CatalogAchievement{achievement_just_got_lucky, "Just got lucky", "level 11 or later won on the first attempt"},
};

}  // namespace

std::span<const CatalogBoard> CatalogBoards() { return kBoards; }

std::span<const CatalogAchievement> CatalogAchievements() { return kAchievements; }

// Identifiers must match exactly, case included; the first match wins.
const CatalogBoard* FindCatalogBoard(std::string_view id) {
    for (const CatalogBoard& board : kBoards)
        if (board.id == id) return &board;
    return nullptr;
}

const CatalogAchievement* FindCatalogAchievement(std::string_view id) {
    for (const CatalogAchievement& achievement : kAchievements)
        if (achievement.id == id) return &achievement;
    return nullptr;
}

std::string FormatScore(const CatalogBoard* board, std::int64_t score) {
    const bool negative = score < 0;
    // Through unsigned, so that the lowest 64-bit value has a magnitude too.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(score) : static_cast<std::uint64_t>(score);
    std::string digits = std::to_string(magnitude);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: 1234567 gets one at i = 1
        // (six left) and i = 4 (three left), giving 1,234,567. The i > 0 test keeps 123456 from
        // starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    // The sign joins after the grouping; counted as a digit, it would turn -123 into "-,123".
    if (negative) text.insert(text.begin(), '-');
    // A null board gets no unit, like a points board.
    if (board && board->metres) text += " m";
    return text;
}
