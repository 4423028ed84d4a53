// The SQLite engine's writes: committed in groups, a failed one undone alone, and a WAL that
// stops growing under writes that never pause.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "server/store/sql_engine.h"
#include "server/store/storage_error.h"
#include "support/temp_folder.h"

namespace {

class SqliteEngineTest : public ::testing::Test {
protected:
    void SetUp() override { engine->RunOne("CREATE TABLE t(k INTEGER PRIMARY KEY, v INTEGER NOT NULL)", {}, true); }

    std::int64_t Count() { return engine->RunOne("SELECT COUNT(*) FROM t", {}, false).rows.at(0).Int(0); }

    TempFolder folder;
    std::filesystem::path file = folder.Path() / "engine.db";
    std::unique_ptr<SqlEngine> engine = OpenSqlite(file.string(), 8);
};

TEST_F(SqliteEngineTest, WritesAtOnceCommitTogetherAndAFailedOneAlone) {
    constexpr int kWriters = 16, kEach = 50;
    std::vector<std::thread> writers;
    std::atomic<int> refused{0};
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                const std::int64_t key = w * 1000 + i;
                try {
                    engine->Write([&](SqlSession& session) {
                        session.Run("INSERT INTO t(k, v) VALUES($1, 1)", {key});
                        // Every tenth write breaks the key's uniqueness after its first statement.
                        if (i % 10 == 9) session.Run("INSERT INTO t(k, v) VALUES($1, 2)", {key});
                    });
                } catch (const StorageError&) {
                    ++refused;
                }
            }
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(refused.load(), kWriters * kEach / 10);
    EXPECT_EQ(Count(), kWriters * kEach * 9 / 10) << "each failed write undone, and only it";
    EXPECT_EQ(engine->RunOne("SELECT COUNT(*) FROM t WHERE v <> 1", {}, false).rows.at(0).Int(0), 0);
}

TEST_F(SqliteEngineTest, TheWalStopsGrowingUnderWritesThatNeverPause) {
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (std::int64_t i = 0; i < 10'000'000 && !stop; ++i)
            engine->Write([&](SqlSession& session) { session.Run("INSERT INTO t(k, v) VALUES($1, $1)", {i}); });
    });
    const auto walSize = [&] {
        std::error_code ec;
        return std::filesystem::file_size(file.string() + "-wal", ec);
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const auto early = walSize();
    const auto writtenEarly = Count();
    // Then on to four times those writes, however fast a busy machine lets them come: the
    // checkpoints keep about a second of writes, and a burst later on may be larger than any
    // before, so the growth to tell apart from it is a large one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    do std::this_thread::sleep_for(std::chrono::milliseconds(500));
    while (Count() < 4 * writtenEarly && std::chrono::steady_clock::now() < deadline);
    stop = true;
    writer.join();
    const auto late = walSize();
    const double grown = static_cast<double>(Count()) / static_cast<double>(writtenEarly);
    ASSERT_GT(grown, 2.5) << "too few writes after the first look to tell";
    // Each checkpoint copies the WAL whole and the writes start it over, so it holds about a
    // second of them however long they go on; were it never started over it would grow with
    // them. The bound lies halfway between the two.
    EXPECT_LT(static_cast<double>(late), static_cast<double>(early) * (1 + grown) / 2)
        << "WAL of " << early << " bytes after 2.5 s, " << late << " at the end, " << grown << " times the writes";
}

}  // namespace
