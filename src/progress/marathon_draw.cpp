// The marathon's level draw: a random level of the marathon stage.
#include "core/game_master.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "progress/game_utils.h"
#include "progress/stage_manager.h"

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
