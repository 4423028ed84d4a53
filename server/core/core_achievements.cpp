/*
 * Passes progress reports to storage and joins the stored progress with the catalog. Catalog order
 * decides the result, and stored progress whose id the catalog lacks is left out.
 */
#include "server/core/core_achievements.h"

bool ReportProgress(Core& core, const AchievementInfo& achievement, const std::string& playerId, double percent) {
    return core.storage.ReportProgress(playerId, achievement.id, percent, core.now()).unlockedAtUs.has_value();
}

std::vector<AchievementState> AchievementsOf(Core& core, const std::string& playerId) {
    const auto stored = core.storage.ProgressOf(playerId);
    std::vector<AchievementState> states;
    for (const auto& achievement : core.catalog.Achievements()) {
        // The state holds a reference to the catalog's own element, so the loop variable must stay
        // a reference too.
        AchievementState state{achievement, 0, std::nullopt, 0};
        for (const auto& progress : stored) {
            if (progress.id != achievement.id) continue;
            state.percent = progress.percent;
            state.unlockedAtUs = progress.unlockedAtUs;
            state.reports = progress.reports;
        }
        states.push_back(state);
    }
    return states;
}
