// Achievements: a player's progress, raised by each report and unlocked at 100 percent.
#pragma once

#include <string>
#include <vector>

#include "server/core/core.h"

/// Raises the player's progress on the achievement (0 to 100, checked); whether it is unlocked.
bool ReportProgress(Core& core, const AchievementInfo& achievement, const std::string& playerId, double percent);

/// One catalog achievement as the player stands on it.
struct AchievementState {
    const AchievementInfo& achievement;
    double percent = 0;
    std::optional<std::int64_t> unlockedAtUs;
    std::int64_t reports = 0;
};

/// Every achievement of the catalog, in its order, with the player's progress.
std::vector<AchievementState> AchievementsOf(Core& core, const std::string& playerId);
