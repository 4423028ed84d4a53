// A settings write through the store, beside the same upsert on a bare SQLite connection.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bare_sqlite.h"
#include "platform/store/settings.h"

namespace {

// The writer's queue is drained this often, outside the timing, so that it stays as short as a
// game's; a game makes a handful of writes a flight.
constexpr int kWritesBetweenFlushes = 256;

std::chrono::steady_clock::time_point Soon() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(30);
}

/// What a write costs the game thread: the value cached and the write handed to the writer.
void BM_SettingsWrite(benchmark::State& state) {
    BenchFolder folder;
    auto store = OpenSettings(folder.Path());
    int value = 0;
    for (auto _ : state) {
        store->SetInt("attempts17", ++value);
        if (value % kWritesBetweenFlushes == 0) {
            state.PauseTiming();
            if (!store->Flush(Soon()).empty()) state.SkipWithError("write failed");
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(store->GetInt("attempts17", 0));
}
BENCHMARK(BM_SettingsWrite);

/// What a write costs until it is committed: the writer's own pace, beside the bare write.
void BM_SettingsWriteCommitted(benchmark::State& state) {
    BenchFolder folder;
    auto store = OpenSettings(folder.Path());
    int value = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWritesBetweenFlushes; ++i) store->SetInt("attempts17", ++value);
        if (!store->Flush(Soon()).empty()) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * kWritesBetweenFlushes);
    state.counters["per_write"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kWritesBetweenFlushes),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_SettingsWriteCommitted)->Unit(benchmark::kMillisecond)->UseRealTime();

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
