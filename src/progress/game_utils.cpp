// The per-level attempt counters.
#include "progress/game_utils.h"

#include <limits>
#include <optional>

#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/store/settings.h"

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
