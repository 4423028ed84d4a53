// Writing the three stage records through the store, beside the same three upserts on bare SQLite.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bare_sqlite.h"
#include "core/game_master.h"
#include "platform/engine/engine.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"

namespace {

/// A hub with its stage model, the records those of a player some way into stage 2.
struct Progress {
    Engine engine;
    SceneObject& object = engine.CreateObject("GameMaster");
    GameMaster& hub = object.Add<GameMaster>();
    StageManager& model = object.Add<StageManager>();

    explicit Progress(SettingsStore& store) {
        UseSettings(&store);
        hub.stageManager = &model;
        model.InitStage();
        for (int level = 1; level <= 20; ++level) {
            hub.CurrentLevel = level;
            hub.CurrentStage = level <= 16 ? 1 : 2;
            store.SetInt("attempts" + std::to_string(level), 1 + level % 4);
            model.UpdateLevelData(3 - level % 3, hub.CurrentStage);
            model.UnlockNextLevel();
        }
    }
    ~Progress() { UseSettings(nullptr); }

    std::vector<std::string> Texts() const {
        return {StageToJson(*model.GetStage(1)), StageToJson(*model.GetStage(2)),
                StageToJson(*model.GetStage(3))};
    }
};

void BM_SaveProgressToPrefs(benchmark::State& state) {
    BenchFolder folder;
    auto store = OpenSettings(folder.Path());
    Progress progress(*store);
    // The store's writer is drained outside the timing now and then, so that its queue stays short.
    std::int64_t saves = 0;
    for (auto _ : state) {
        progress.model.SaveProgressToPrefs();
        if (++saves % 256 == 0) {
            state.PauseTiming();
            if (!store->Flush(std::chrono::steady_clock::now() + std::chrono::seconds(30)).empty())
                state.SkipWithError("write failed");
            state.ResumeTiming();
        }
    }
    std::size_t bytes = 0;
    for (const std::string& text : progress.Texts()) bytes += text.size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SaveProgressToPrefs);

/// The reference: the same three texts upserted by a kept prepared statement, each write its own
/// transaction, with the store's pragmas.
void BM_BareSqliteThreeWrites(benchmark::State& state) {
    std::vector<std::string> texts;
    {
        auto memory = MakeMemorySettings();
        texts = Progress(*memory).Texts();
    }
    const char* keys[] = {StageManager::PREF_STAGE1, StageManager::PREF_STAGE2, StageManager::PREF_STAGE3};
    BenchFolder folder;
    BareSqlite db(folder.Path() / "bare.db");
    if (!db.Ok()) {
        state.SkipWithError("cannot open the database");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < 3; ++i)
            if (!db.Upsert(keys[i], texts[i])) state.SkipWithError("write failed");
    std::size_t bytes = 0;
    for (const std::string& text : texts) bytes += text.size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_BareSqliteThreeWrites);

}  // namespace
