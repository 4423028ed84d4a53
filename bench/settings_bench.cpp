// A settings write through the store, beside the same upsert on a bare SQLite connection.
#include <benchmark/benchmark.h>

#include <string>

#include "bare_sqlite.h"
#include "platform/settings.h"

namespace {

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
    BareSqlite db(folder.Path() / "bare.db");
    if (!db.Ok()) {
        state.SkipWithError("cannot open the database");
        return;
    }
    int value = 0;
    for (auto _ : state)
        if (!db.Upsert("attempts17", ++value)) state.SkipWithError("write failed");
}
BENCHMARK(BM_BareSqliteWrite);

}  // namespace
