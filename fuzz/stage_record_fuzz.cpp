// Stored stage text of any shape: parsed as a record, then loaded by a stage model that runs
// every operation on it. Nothing may crash, a parsed record must read back the same, a valid
// record must be used as it stands, and every other one kept aside and repaired into a valid one.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_master.h"
#include "platform/engine/engine.h"
#include "platform/store/settings.h"
#include "progress/game_utils.h"
#include "progress/stage_manager.h"

namespace {

/// The hub and its stage model, built once for the whole run.
struct World {
    Engine engine;
    SceneObject& object = engine.CreateObject("GameMaster");
    GameMaster& hub = object.Add<GameMaster>();
    StageManager& model = object.Add<StageManager>();
};

World& TheWorld() {
    static World* world = [] {
        auto* w = new World();
        w->hub.stageManager = &w->model;
        return w;
    }();
    return *world;
}

constexpr std::int32_t kLevels[] = {INT_MIN, -1, 0, 1, 16, 17, 33, 48, INT_MAX};
// The operations that write all three records take a few of them: writing is most of the time.
constexpr std::int32_t kWritingLevels[] = {0, 16, 48, INT_MAX};
constexpr std::int32_t kStages[] = {INT_MIN, 0, 1, 2, 3, 4};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto stored = StageFromJson(text);
    if (stored) {
        auto again = StageFromJson(StageToJson(*stored));
        if (!again || !(*again == *stored)) std::abort();
    }

    World& world = TheWorld();
    auto store = MakeMemorySettings();
    for (const char* key : {StageManager::PREF_STAGE1, StageManager::PREF_STAGE2, StageManager::PREF_STAGE3})
        store->SetString(key, text);
    UseSettings(store.get());

    StageManager& model = world.model;
    model.InitStage();
    const char* const keys[] = {StageManager::PREF_STAGE1, StageManager::PREF_STAGE2,
                                StageManager::PREF_STAGE3};
    for (std::int32_t stage = 1; stage <= 3; ++stage) {
        const std::string key = keys[stage - 1];
        const StageRecordCheck input = CheckStageRecord(text, stage);
        const StageRecordCheck now = CheckStageRecord(store->GetString(key, ""), stage);
        if (!now.fault.empty() || !(now.stage == *model.GetStage(stage))) std::abort();
        if (text == StageManager::NAN_TEXT) continue;  // an absent key: built as on a first run
        if (input.fault.empty()) {
            if (!(input.stage == *model.GetStage(stage)) || store->HasKey(key + ".corrupt")) std::abort();
        } else if (store->GetString(key + ".corrupt", "") != text) {
            std::abort();
        }
    }
    for (std::int32_t stage : kStages) {
        world.hub.CurrentStage = stage;
        model.CurrentMarathonStage = stage;
        (void)GameUtils::FindRandomLevelToLoad();
        (void)model.GetMaxLevelIndex(stage);
        (void)model.GetLevelsUnlocked(stage);
        model.RestoreUnlockedLevelsFromCloud(stage == INT_MIN ? INT_MAX : stage, stage);
        std::vector<std::int32_t> levels(std::begin(kLevels), std::end(kLevels));
        if (const StageManager::Stage* record = model.GetStage(stage); record && !record->levels.empty()) {
            levels.push_back(record->levels.begin()->first);
            levels.push_back(record->levels.rbegin()->first);
        }
        for (std::int32_t level : levels) {
            world.hub.CurrentLevel = level;
            GameUtils::SetTotalAttemptsOnCurrentLevel();
            model.UpdateLevelData(level & 3, stage);  // a win earns 0 to 3 stars
            (void)model.IsUnlocked(level, stage);
            model.RestoreUnlockedLevelsFromCloud(level, stage);
        }
        for (std::int32_t level : kWritingLevels) {
            world.hub.CurrentLevel = level;
            model.UnlockNextLevel();
            model.UnlockLevelWithID(level, stage);
        }
    }
    model.gameDifficulty = StageManager::Difficulty::NORMAL;
    model.SetLevelDifficultyFix();
    (void)model.ProgressScore();
    // What was written reads back as valid records, which a restart uses as they stand.
    for (std::int32_t stage = 1; stage <= 3; ++stage) {
        const StageRecordCheck written = CheckStageRecord(store->GetString(keys[stage - 1], ""), stage);
        if (!written.fault.empty() || !(written.stage == *model.GetStage(stage))) std::abort();
    }
    model.InitStage();

    UseSettings(nullptr);
    return 0;
}
