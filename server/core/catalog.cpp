#include "server/core/catalog.h"

#include <limits>

#include "build_settings.h"

namespace {

// The progress score adds (150 - attempts) x level for every won level at best (one attempt,
// NORMAL), so no player can reach more than 149 x (1 + 2 + ... + 48). Many attempts make it
// negative, as far as the game's 32-bit arithmetic goes.
constexpr int kLevels = 48;
constexpr std::int64_t kMaxProgressScore = 149LL * kLevels * (kLevels + 1) / 2;
constexpr std::int64_t kMinProgressScore = std::numeric_limits<std::int32_t>::min();
// A marathon climbs one metre a fixed step, 50 a second: ten million metres is more than two
// days of flight without a crash.
constexpr std::int64_t kMaxMarathonHeight = 10'000'000;

}  // namespace

const Catalog& Catalog::Game() {
    static const Catalog catalog;
    return catalog;
}

Catalog::Catalog() {
    using namespace BuildSettings;
    boards_ = {
        {leaderboard_tarvel_champion, "Champion (NORMAL)", "points", kMinProgressScore, kMaxProgressScore, false},
        {leaderboard_tarvel_champion__easy, "Champion (EASY)", "points", kMinProgressScore, kMaxProgressScore,
         false},
        {leaderboard_marathon_1__17, "Marathon, stage 1", "m", 0, kMaxMarathonHeight, true},
        {leaderboard_marathon_17__32, "Marathon, stage 2", "m", 0, kMaxMarathonHeight, true},
        {leaderboard_marathon_33__48, "Marathon, stage 3", "m", 0, kMaxMarathonHeight, true},
        {leaderboard_marathon__easy, "Marathon (EASY)", "m", 0, kMaxMarathonHeight, true},
    };
    achievements_ = {
        {achievement_that_was_easy, "That was easy", "a level won within two attempts"},
        {achievement_almost_a_decade, "Almost a decade", "a level won after ten attempts or more"},
        {achievement_never_give_up, "Never give up", "a level won after more than fifty attempts"},
        {achievement_spider_in_me, "Spider in me", "a level won after a hundred attempts or more"},
        {achievement_just_got_lucky, "Just got lucky", "level 11 or later won on the first attempt"},
    };
}

const Board* Catalog::FindBoard(std::string_view id) const {
    for (const auto& board : boards_)
        if (board.id == id) return &board;
    return nullptr;
}

const AchievementInfo* Catalog::FindAchievement(std::string_view id) const {
    for (const auto& achievement : achievements_)
        if (achievement.id == id) return &achievement;
    return nullptr;
}
