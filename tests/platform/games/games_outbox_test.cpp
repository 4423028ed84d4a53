// The outbox of reports for the games server, and account.json, on a real data folder.
#include "platform/games/games_outbox.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/games/games_account.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAda = "ada";
constexpr const char* kBob = "bob";

OutboxReport Score(const char* player, const char* board, std::int64_t score) {
    return {OutboxReport::Kind::Score, player, board, score, 0, {}};
}

/// Waits for the first read of the file (on the writer's thread); 10 s at most.
void AwaitReady(const GamesOutbox& outbox) {
    for (int i = 0; i < 10000 && !outbox.Ready(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(outbox.Ready());
}

TEST(GamesOutbox, ReportsWaitInOrderAcrossRunsEachForItsOwnPlayer) {
    TempFolder folder;
    {
        GamesOutbox outbox(folder.Path());
        outbox.Add(Score(kAda, "board", 1));
        outbox.Add(Score(kBob, "board", 2));
        outbox.Add({OutboxReport::Kind::Progress, kAda, "ach", 0, 50, {}});
        AwaitReady(outbox);
        auto first = outbox.Next(kAda);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->score, 1);
        outbox.Remove(first);
        EXPECT_EQ(outbox.Flush(std::chrono::steady_clock::now() + 10s), "");
    }
    GamesOutbox outbox(folder.Path());
    outbox.Add(Score(kAda, "board", 3));  // made before the file's reports are read: they still come first
    AwaitReady(outbox);
    EXPECT_EQ(outbox.Waiting(kAda), 2u);
    EXPECT_EQ(outbox.Waiting(kBob), 1u);
    auto next = outbox.Next(kAda);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->kind, OutboxReport::Kind::Progress);
    EXPECT_EQ(next->percent, 50);
    outbox.Remove(next);
    EXPECT_EQ(outbox.Next(kAda)->score, 3);
    EXPECT_EQ(outbox.Next(kBob)->score, 2) << "another player's report waits for that player";
    EXPECT_EQ(outbox.Submissions(kAda), (std::map<std::string, int>{{"board", 2}}));
    EXPECT_EQ(outbox.Flush(std::chrono::steady_clock::now() + 10s), "");
    EXPECT_EQ(GamesOutbox::ReadSubmissions(folder.Path(), kAda), (std::map<std::string, int>{{"board", 2}}));
    EXPECT_EQ(GamesOutbox::ReadSubmissions(folder.Path(), kBob), (std::map<std::string, int>{{"board", 1}}));
}

TEST(GamesOutbox, AFileThatIsNotADatabaseIsKeptAsideAndAFreshOneStarts) {
    TempFolder folder;
    std::ofstream(folder.Path() / GamesOutbox::kFileName) << "not a database, not at all, no";
    GamesOutbox outbox(folder.Path());
    outbox.Add(Score(kAda, "board", 9));
    AwaitReady(outbox);
    EXPECT_EQ(outbox.Flush(std::chrono::steady_clock::now() + 10s), "");
    const std::vector<std::string> notes = outbox.TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("kept as outbox.db.corrupt"), std::string::npos) << notes[0];
    EXPECT_TRUE(fs::exists(folder.Path() / "outbox.db.corrupt"));
    EXPECT_EQ(GamesOutbox::ReadSubmissions(folder.Path(), kAda), (std::map<std::string, int>{{"board", 1}}));
}

TEST(GamesOutbox, AScoresReplayWaitsWithItAcrossRunsAndAFileOfBeforeReplaysKeepsItsReports) {
    TempFolder folder;
    {
        // An outbox.db as a game that sent no replays left it, one score waiting.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder.Path() / GamesOutbox::kFileName).c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, R"sql(
            CREATE TABLE reports(seq INTEGER PRIMARY KEY AUTOINCREMENT, player TEXT NOT NULL,
                kind TEXT NOT NULL CHECK (kind IN ('score', 'progress')), id TEXT NOT NULL,
                score INTEGER NOT NULL, percent REAL NOT NULL);
            CREATE TABLE submissions(player TEXT NOT NULL, board TEXT NOT NULL, count INTEGER NOT NULL,
                PRIMARY KEY (player, board));
            INSERT INTO reports(player, kind, id, score, percent) VALUES('ada', 'score', 'board', 7, 0);
            INSERT INTO submissions VALUES('ada', 'board', 1);)sql",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string replay("SKYRPLAY\x01\0\xff the flight", 22);
    {
        GamesOutbox outbox(folder.Path());
        OutboxReport proven = Score(kAda, "board", 9);
        proven.replay = replay;
        outbox.Add(proven);
        AwaitReady(outbox);
        EXPECT_EQ(outbox.Flush(std::chrono::steady_clock::now() + 10s), "");
        EXPECT_TRUE(outbox.TakeNotes().empty());
    }
    GamesOutbox outbox(folder.Path());
    AwaitReady(outbox);
    auto first = outbox.Next(kAda);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->score, 7);
    EXPECT_EQ(first->replay, "") << "a report of before replays has none";
    outbox.Remove(first);
    auto second = outbox.Next(kAda);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->score, 9);
    EXPECT_EQ(second->replay, replay) << "every byte, the zero too";
    EXPECT_EQ(outbox.Submissions(kAda), (std::map<std::string, int>{{"board", 2}}));
}

TEST(GamesAccount, IsThePlayersAloneAndADamagedOneIsKeptAside) {
    TempFolder folder;
    const fs::path file = folder.Path() / kGamesAccountFile;
    const GamesAccount account{std::string(32, 'f'), std::string(42, 'x') + "_"};
    ASSERT_EQ(WriteGamesAccount(folder.Path(), account).outcome, StoreWriter::Outcome::Done);
    auto mode = [&] {
        struct stat st{};
        stat(file.c_str(), &st);
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(), 0600u);
    GamesAccountRead read = ReadGamesAccount(folder.Path());
    ASSERT_TRUE(read.account);
    EXPECT_EQ(read.account->secret, account.secret);

    chmod(file.c_str(), 0644);
    EXPECT_TRUE(ReadGamesAccount(folder.Path(), /*mend=*/false).account);
    EXPECT_EQ(mode(), 0644u) << "a look that mends nothing changes nothing";
    EXPECT_TRUE(ReadGamesAccount(folder.Path()).account);
    EXPECT_EQ(mode(), 0600u) << "made the player's alone again";

    for (const char* damaged : {"{\"playerId\":\"short\",\"secret\":\"x\"}", "not json"}) {
        std::ofstream(file) << damaged;
        EXPECT_FALSE(ReadGamesAccount(folder.Path(), false).account);
        EXPECT_TRUE(fs::exists(file)) << "a look leaves it where it is";
        read = ReadGamesAccount(folder.Path());
        EXPECT_FALSE(read.account);
        EXPECT_FALSE(read.problem.empty());
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_TRUE(fs::exists(folder.Path() / "account.json.corrupt"));
    EXPECT_TRUE(fs::exists(folder.Path() / "account.json.corrupt.2"));

    std::string error;
    ASSERT_EQ(WriteGamesAccount(folder.Path(), account).outcome, StoreWriter::Outcome::Done);
    EXPECT_EQ(KeepGamesAccountAside(folder.Path(), error).filename(), "account.json.unlinked");
    ASSERT_EQ(WriteGamesAccount(folder.Path(), account).outcome, StoreWriter::Outcome::Done);
    EXPECT_EQ(KeepGamesAccountAside(folder.Path(), error).filename(), "account.json.unlinked.2");
    EXPECT_TRUE(KeepGamesAccountAside(folder.Path(), error).empty()) << "nothing left to keep";
}

}  // namespace
