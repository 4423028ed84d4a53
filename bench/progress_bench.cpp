// Writing the three stage records through the store, beside the same three upserts on bare SQLite.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/game_master.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "progress/stage_manager.h"

namespace fs = std::filesystem;

namespace {

/// A fresh folder under the system's temp folder, removed with everything in it.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "skyrocket-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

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
    for (auto _ : state) progress.model.SaveProgressToPrefs();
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
    sqlite3* db = nullptr;
    std::string file = (folder.Path() / "bare.db").string();
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 1000);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY, "
                 "kind TEXT NOT NULL CHECK (kind IN ('int','text')), value NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v3(db,
                       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                       -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            sqlite3_bind_text(upsert, 1, keys[i], -1, SQLITE_STATIC);
            sqlite3_bind_text(upsert, 2, "text", -1, SQLITE_STATIC);
            sqlite3_bind_text(upsert, 3, texts[i].data(), static_cast<int>(texts[i].size()), SQLITE_STATIC);
            if (sqlite3_step(upsert) != SQLITE_DONE) state.SkipWithError("write failed");
            sqlite3_reset(upsert);
        }
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    std::size_t bytes = 0;
    for (const std::string& text : texts) bytes += text.size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_BareSqliteThreeWrites);

}  // namespace
