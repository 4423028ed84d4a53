// A settings write through the store, beside the same upsert on a bare SQLite connection.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/settings.h"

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

void BM_SettingsWrite(benchmark::State& state) {
    BenchFolder folder;
    auto store = OpenSettings(folder.Path());
    int value = 0;
    for (auto _ : state) store->SetInt("attempts17", ++value);
    benchmark::DoNotOptimize(store->GetInt("attempts17", 0));
}
BENCHMARK(BM_SettingsWrite);

/// The reference: one row upserted by a kept prepared statement, with the store's pragmas.
void BM_BareSqliteWrite(benchmark::State& state) {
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
    int value = 0;
    for (auto _ : state) {
        sqlite3_bind_text(upsert, 1, "attempts17", -1, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 2, "int", -1, SQLITE_STATIC);
        sqlite3_bind_int(upsert, 3, ++value);
        if (sqlite3_step(upsert) != SQLITE_DONE) state.SkipWithError("write failed");
        sqlite3_reset(upsert);
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteWrite);

}  // namespace
