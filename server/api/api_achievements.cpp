// POST /v1/achievements/ID/progress, GET /v1/achievements.
#include <ctime>

#include "server/api/api.h"
#include "server/api/requests.h"
#include "server/core/core_achievements.h"

namespace {

/// A time as RFC 3339 in UTC, to the second: "2026-05-01T12:00:00Z".
std::string Rfc3339(std::int64_t microseconds) {
    // The division drops the fraction of a second: 1'500'000 microseconds becomes 1 second and
    // prints as "1970-01-01T00:00:01Z".
    const std::time_t seconds = static_cast<std::time_t>(microseconds / 1'000'000);
    std::tm utc{};
    // gmtime_r fills the caller's own struct, so handlers running on several threads do not share
    // a buffer as they would with gmtime.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

std::vector<Route> AchievementRoutes() {
    return {
        {"POST", R"(/v1/achievements/([^/]+)/progress)", "/v1/achievements/{id}/progress", Caller::Player,
         Limits::kSmallBody,
         [](Call& call) {
             // The achievement is looked up before the body is read, so an unknown id answers
             // NotFound even when the body is malformed too.
             const AchievementInfo* achievement = call.core().catalog.FindAchievement(call.PathPart(1));
             if (!achievement) throw Refusal(RefusalKind::NotFound, "no such achievement");
             const ProgressRequest request = ReadProgressRequest(call.request.body);
             call.RequireSelf(request.playerId);
             // The report goes under call.player; the body's playerId is only compared with it.
             const bool unlocked = ReportProgress(call.core(), *achievement, call.player, request.percent);
             return Reply::Json({{"unlocked", unlocked}});
         }},
        {"GET", "/v1/achievements", "/v1/achievements", Caller::Player, 0,
         [](Call& call) {
             OrderedJson list = OrderedJson::array();
             for (const auto& state : AchievementsOf(call.core(), call.player)) {
                 // "unlocked" and "unlockedAt" come from the same optional, so they agree: a
                 // locked achievement keeps the member, with null for its time.
                 list.push_back({{"id", state.achievement.id},
                                 {"unlocked", state.unlockedAtUs.has_value()},
                                 {"unlockedAt", state.unlockedAtUs ? OrderedJson(Rfc3339(*state.unlockedAtUs))
                                                                   : OrderedJson(nullptr)},
                                 {"percent", state.percent},
                                 {"reports", state.reports}});
             }
             return Reply::Json({{"achievements", std::move(list)}});
         }},
    };
}
