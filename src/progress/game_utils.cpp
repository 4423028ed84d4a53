// The per-level attempt counters and the marathon's level draw.
#include "progress/game_utils.h"

#include <limits>
#include <optional>

#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"

namespace {

constexpr int kFirstAttempt = 1;

/// The counter key of the hub's current level; nothing once the hub is gone.
std::optional<std::string> CurrentKey() {
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return std::nullopt;
    return GameUtils::AttemptsKey(hub->CurrentLevel);
}

}  // namespace

std::string GameUtils::AttemptsKey(std::int32_t level) {
    return GameConstants::PREF_ATTEMPTS + std::to_string(level);
}

void GameUtils::ResetTotalAttemptOnCurrentLevel() {
    if (auto key = CurrentKey()) Settings().SetInt(*key, kFirstAttempt);
}

std::int32_t GameUtils::GetTotalAttemptsOnCurrentLevel() {
    auto key = CurrentKey();
    return key ? Settings().GetInt(*key, kFirstAttempt) : kFirstAttempt;
}

void GameUtils::SetTotalAttemptsOnCurrentLevel() {
    auto key = CurrentKey();
    if (!key) return;
    SettingsStore& store = Settings();
    const int attempts = store.GetInt(*key, kFirstAttempt);
    // A counter at the top of the range stays there.
    store.SetInt(*key, attempts == std::numeric_limits<int>::max() ? attempts : attempts + 1);
}

std::int32_t GameUtils::FindRandomLevelToLoad() {
    GameMaster* hub = GameMaster::Instance();
    if (!hub || !hub->stageManager) {
        Log::Error("FindRandomLevelToLoad: the hub has no stage model; flying level 1");
        return 1;
    }
    const std::int32_t stage = hub->stageManager->CurrentMarathonStage;
    const std::int32_t lower = stage == 3 ? 33 : stage == 2 ? 17 : 1;
    // The upper bound is exclusive: the last level of a stage is never drawn.
    return Random::Range(lower, hub->stageManager->GetMaxLevelIndex(stage));
}
