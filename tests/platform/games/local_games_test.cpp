/*
 * Exercises the client that OpenLocalGames returns, which keeps a player's account in games.db
 * inside a folder, with a new temporary folder for each test. Requests are answered by completions
 * that run from Pump, so the fixture's request helpers store the answer in a local optional and
 * let Await pump frames until it is set. SignedIn brings a client up in the order the tests rely
 * on: initialize, activate, sign in, pump. Changes reach the file in the background, so a test
 * flushes or destroys the client before it expects them there. The harder tests share the file
 * between clients or processes, hold its lock or damage it, then check the log, the account and
 * the copies kept aside.
 */
#include "platform/games/local_games.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/base/log.h"
#include "platform/games/games_catalog.h"
#include "support/database_file.h"

namespace fs = std::filesystem;

namespace {

/// A deadline for a flush that has nothing to wait for but the disk.
std::chrono::steady_clock::time_point Soon() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(10);
}

// Copies the characters only, with no terminating zero, so the result compares equal to stored
// data of the same length.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

/// A fresh account folder, removed afterwards.
class LocalGamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string, and dir_ may take it only after the call.
        std::string pattern = (fs::temp_directory_path() / "skyrocket-games-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // Also runs after a failed assertion in a test body, and takes the database and its kept
    // copies away with the folder.
    void TearDown() override { fs::remove_all(dir_); }

    /// A client as the game brings it up: configured, activated and, when accepted, signed in.
    std::unique_ptr<LocalGames> SignedIn(bool savedGames = true) {
        auto games = OpenLocalGames(dir_, true);
        games->Initialize(GamesConfig{.savedGames = savedGames});
        games->Activate();
        games->SignIn(nullptr);
        // Sign-in is answered from Pump like other requests, so without this frame the client
        // would still count as signed out.
        games->Pump();
        EXPECT_TRUE(games->IsSignedIn());
        return games;
    }

    /// Pumps until the completion has set result (a few frames at most).
    template <class T>
    static T Await(GamesClient& games, std::optional<T>& result) {
        // Stops at the first frame that delivers the answer, so the caller sees the state right
        // after it. The bound turns a lost completion into a failure instead of an endless loop.
        for (int frame = 0; frame < 3 && !result; ++frame) games.Pump();
        // A fatal assertion cannot be used in a function that returns a value, so a missing answer
        // is recorded here and the caller goes on with a default T.
        EXPECT_TRUE(result.has_value()) << "no completion after 3 frames";
        return result.value_or(T{});
    }

    // Returns the status with the handle. A missing game is created by this call, so opening is
    // also how the tests add an empty one.
    static std::pair<GamesStatus, SavedGameHandle> Open(GamesClient& games, const std::string& name) {
        std::optional<std::pair<GamesStatus, SavedGameHandle>> result;
        games.OpenSavedGame(name, DataSource::CacheOrNetwork, ConflictPolicy::LongestPlaytime,
                            [&](GamesStatus status, SavedGameHandle game) { result.emplace(status, game); });
        return Await(games, result);
    }

    // Returns the status with the bytes, which are moved out of the completion's argument into the
    // result.
    static std::pair<GamesStatus, std::vector<std::uint8_t>> Read(GamesClient& games, SavedGameHandle game) {
        std::optional<std::pair<GamesStatus, std::vector<std::uint8_t>>> result;
        games.ReadSavedGame(game, [&](GamesStatus status, std::vector<std::uint8_t> data) {
            result.emplace(status, std::move(data));
        });
        return Await(games, result);
    }

    // Commits the text as raw bytes and returns the handle passed to the completion, which
    // describes the game as written, not as it was when opened.
    static std::pair<GamesStatus, SavedGameHandle> Commit(GamesClient& games, SavedGameHandle game,
                                                          const SavedGameUpdate& update,
                                                          const std::string& data) {
        std::optional<std::pair<GamesStatus, SavedGameHandle>> result;
        games.CommitSavedGame(game, update, Bytes(data), [&](GamesStatus status, SavedGameHandle written) {
            result.emplace(status, written);
        });
        return Await(games, result);
    }

    // Returns whether the score was taken into the account. That says nothing about the file,
    // which needs a Flush.
    static bool Score(GamesClient& games, std::int64_t score, const std::string& leaderboard) {
        std::optional<bool> taken;
        games.ReportScore(score, leaderboard, [&](bool ok) { taken = ok; });
        return Await(games, taken);
    }

    /// The answer to a best-score request: whether it went through, and the best.
    static std::pair<bool, std::optional<std::int64_t>> Best(GamesClient& games, const std::string& leaderboard) {
        // The two optionals mean different things: the outer one is empty until the completion
        // runs, the inner one is empty when the leaderboard has no score yet.
        std::optional<std::pair<bool, std::optional<std::int64_t>>> result;
        games.LoadPlayerScore(leaderboard, [&](bool ok, std::optional<std::int64_t> best) { result.emplace(ok, best); });
        return Await(games, result);
    }

    // Like Score, returns whether the report was taken; percent runs up to 100, which the tests
    // treat as unlocked.
    static bool Progress(GamesClient& games, const std::string& achievement, double percent) {
        std::optional<bool> taken;
        games.ReportProgress(achievement, percent, [&](bool ok) { taken = ok; });
        return Await(games, taken);
    }

    fs::path dir_;
};

// Runs three clients on the same folder in turn. Both acceptance and activation are needed:
// refusing the player or skipping Activate gives false, yet the completion still has to run, or
// Await fails.
TEST_F(LocalGamesTest, SignInAnswersTheChosenAnswerOnceActivated) {
    struct Case {
        bool accept;
        bool activate;
        bool expected;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "accept " << c.accept << ", activate " << c.activate);
        auto games = OpenLocalGames(dir_, c.accept);
        games->Initialize(GamesConfig{.savedGames = true});
        EXPECT_FALSE(games->IsSignedIn());
        if (c.activate) games->Activate();
        std::optional<bool> answer;
        games->SignIn([&](bool ok) { answer = ok; });
        // The signed-in state may change only when the answer is delivered, so it is still false
        // between the request and the next Pump.
        EXPECT_FALSE(games->IsSignedIn()) << "signed in before the answer";
        EXPECT_EQ(Await(*games, answer), c.expected);
        EXPECT_EQ(games->IsSignedIn(), c.expected);
    }
}

// Sends each kind of request through the same table and counts its completions: none on return
// from the call, one after the first Pump, and still one after two more.
TEST_F(LocalGamesTest, EveryCompletionRunsOnceOnALaterPumpNeverInsideTheCall) {
    auto games = SignedIn();
    // The read and commit entries below capture this handle by reference, so it is opened once,
    // before the table is built, and outlives it.
    SavedGameHandle game = Open(*games, "slot").second;
    ASSERT_NE(game, nullptr);
    struct Case {
        const char* name;
        std::function<void(GamesClient&, int&)> request;
    } cases[] = {
        {"sign in", [](GamesClient& g, int& runs) { g.SignIn([&](bool) { ++runs; }); }},
        {"score", [](GamesClient& g, int& runs) { g.ReportScore(1, "board", [&](bool) { ++runs; }); }},
        {"load score",
         [](GamesClient& g, int& runs) {
             g.LoadPlayerScore("board", [&](bool, std::optional<std::int64_t>) { ++runs; });
         }},
        {"progress",
         [](GamesClient& g, int& runs) { g.ReportProgress("ach", 100.0, [&](bool) { ++runs; }); }},
        {"open",
         [](GamesClient& g, int& runs) {
             g.OpenSavedGame("slot", DataSource::CacheOrNetwork, ConflictPolicy::LongestPlaytime,
                             [&](GamesStatus, SavedGameHandle) { ++runs; });
         }},
        {"read",
         [&](GamesClient& g, int& runs) {
             g.ReadSavedGame(game, [&](GamesStatus, std::vector<std::uint8_t>) { ++runs; });
         }},
        {"commit",
         [&](GamesClient& g, int& runs) {
             g.CommitSavedGame(game, {}, Bytes("x"), [&](GamesStatus, SavedGameHandle) { ++runs; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        c.request(*games, runs);
        EXPECT_EQ(runs, 0) << "ran inside the call";
        games->Pump();
        EXPECT_EQ(runs, 1);
        games->Pump();
        games->Pump();
        EXPECT_EQ(runs, 1) << "ran more than once";
    }

    // A request made from a completion is answered on the next frame, not in the same Pump.
    int chained = 0;
    // The inner report is made while the first Pump is running completions. It has to wait for the
    // second Pump, so a completion that keeps asking cannot hold up a frame forever.
    games->ReportScore(1, "board", [&](bool) { games->ReportScore(2, "board", [&](bool) { ++chained; }); });
    games->Pump();
    EXPECT_EQ(chained, 0);
    games->Pump();
    EXPECT_EQ(chained, 1);
}

TEST_F(LocalGamesTest, ScoresKeepTheBestAndCountEverySubmission) {
    auto games = SignedIn();
    EXPECT_EQ(Best(*games, "marathon"), std::make_pair(true, std::optional<std::int64_t>{}));
    // 2 to the 40th does not fit in 32 bits, so a score narrowed anywhere on its way into the
    // account or back would fail the checks below.
    const std::int64_t kBig = std::int64_t{1} << 40;
    // The best comes neither first nor last: after 120, 300 and 50 the best must be 300 with 3
    // submissions, which tells a maximum from a first or last value.
    for (std::int64_t score : {120, 300, 50}) EXPECT_TRUE(Score(*games, score, "marathon"));
    EXPECT_TRUE(Score(*games, kBig, "champion"));
    EXPECT_TRUE(Progress(*games, "attempts1", 100.0));
    // A repeated report of a finished achievement leaves the progress at 100 but still counts, so
    // reports is 2.
    EXPECT_TRUE(Progress(*games, "attempts1", 100.0));

    LocalAccount account = games->Account();
    EXPECT_EQ(account.leaderboards["marathon"].best, 300);
    EXPECT_EQ(account.leaderboards["marathon"].submissions, 3);
    EXPECT_EQ(account.leaderboards["champion"].best, kBig);
    EXPECT_EQ(Best(*games, "marathon"), std::make_pair(true, std::optional<std::int64_t>{300}));
    EXPECT_EQ(Best(*games, "champion"), std::make_pair(true, std::optional<std::int64_t>{kBig}));
    EXPECT_EQ(account.achievements["attempts1"].reports, 2);
    EXPECT_EQ(account.achievements["attempts1"].progress, 100.0);
}

// Every request must still be answered, with a status that names the reason. Signing in without
// saved games blocks the saved-game calls alone, so scores go through in the second case.
TEST_F(LocalGamesTest, RequestsThatCannotGoAheadAreRefusedAndStoreNothing) {
    struct Case {
        const char* name;
        bool signIn;
        bool savedGames;
        GamesStatus expected;
    } cases[] = {
        {"signed out", false, true, GamesStatus::AuthenticationError},
        {"saved games not enabled", true, false, GamesStatus::InternalError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so the file of the previous case is removed to start each
        // from an empty account.
        fs::remove_all(dir_ / "games.db");
        Log::Capture log;
        auto games = OpenLocalGames(dir_, c.signIn);
        games->Initialize(GamesConfig{.savedGames = c.savedGames});
        games->Activate();
        games->SignIn(nullptr);
        games->Pump();
        EXPECT_EQ(Open(*games, "slot").first, c.expected);
        // The handle is null because no game could be opened. The expected status is that of the
        // refused client, so this condition has to win over any complaint about the handle.
        EXPECT_EQ(Read(*games, nullptr).first, c.expected);
        EXPECT_EQ(Commit(*games, nullptr, {}, "data").first, c.expected);
        EXPECT_EQ(Score(*games, 5, "board"), c.signIn);
        EXPECT_EQ(Best(*games, "board").first, c.signIn);
        EXPECT_TRUE(games->Account().savedGames.empty());
    }
}

TEST_F(LocalGamesTest, OpeningAMissingSavedGameCreatesItEmpty) {
    auto games = SignedIn();
    auto [status, game] = Open(*games, "dizodaruzide");
    ASSERT_EQ(status, GamesStatus::Success);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->Name(), "dizodaruzide");
    EXPECT_EQ(game->TotalTimePlayed(), std::chrono::milliseconds(0));
    EXPECT_EQ(game->Description(), "");

    auto [readStatus, data] = Read(*games, game);
    EXPECT_EQ(readStatus, GamesStatus::Success);
    EXPECT_TRUE(data.empty());
    // Checked before the lookup below, because operator[] would add a default entry and hide a
    // missing game.
    ASSERT_EQ(games->Account().savedGames.count("dizodaruzide"), 1u);
    EXPECT_FALSE(games->Account().savedGames["dizodaruzide"].hasCover);
}

// Two clients hold the same folder open throughout. The first one's commit must reach the second
// through the file, then the second one's commit and score must reach the first the same way.
TEST_F(LocalGamesTest, ACommittedGameReadsBackHereAndOnASecondDevice) {
    auto games = SignedIn();
    auto other = OpenLocalGames(dir_, true);  // open at the same time, as a second process would be
    other->Initialize(GamesConfig{.savedGames = true});
    other->Activate();
    other->SignIn(nullptr);
    other->Pump();

    SavedGameHandle opened = Open(*games, "dizodaruzide").second;
    const std::string kData =
        R"({"levelsUnlocked":5,"levels2Unlocked":0,"levels3Unlocked":0,"CoinsTotal":0})";
    // The fields are the played time, here 65 seconds, the description and the optional cover.
    // Later checks tell whether a cover is stored, not what it holds.
    SavedGameUpdate update{std::chrono::milliseconds(65000), "Saved Game at 1/2/2025 10:00:00", Bytes("PNG")};
    auto [status, written] = Commit(*games, opened, update, kData);
    ASSERT_EQ(status, GamesStatus::Success);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->TotalTimePlayed(), std::chrono::milliseconds(65000));
    EXPECT_EQ(written->Description(), "Saved Game at 1/2/2025 10:00:00");
    // The commit reaches games.db in the background; the second device reads it back from there.
    ASSERT_EQ(games->Flush(Soon()), "");
    // Has to follow the first device's flush: the commit must be in the file before this device
    // can read it back.
    ASSERT_EQ(other->Flush(Soon()), "");

    for (GamesClient* device :
         {static_cast<GamesClient*>(games.get()), static_cast<GamesClient*>(other.get())}) {
        auto [openStatus, reopened] = Open(*device, "dizodaruzide");
        ASSERT_EQ(openStatus, GamesStatus::Success);
        EXPECT_EQ(reopened->TotalTimePlayed(), std::chrono::milliseconds(65000));
        EXPECT_EQ(reopened->Description(), "Saved Game at 1/2/2025 10:00:00");
        // Reads through the handle just opened on the same device, so each client serves the data
        // from its own view of the account.
        EXPECT_EQ(Read(*device, reopened).second, Bytes(kData));
    }

    // The second device's commit without a cover keeps the stored cover; its played time replaces.
    SavedGameHandle fromOther = Open(*other, "dizodaruzide").second;
    ASSERT_EQ(
        Commit(*other, fromOther, {std::chrono::milliseconds(70000), "later", std::nullopt}, "{}").first,
        GamesStatus::Success);
    ASSERT_EQ(other->Flush(Soon()), "");
    // A third client, not signed in or even activated, shows what the file holds without relying
    // on the memory of the two running ones.
    auto fresh = OpenLocalGames(dir_, true);
    LocalAccount::SavedGame stored = fresh->Account().savedGames["dizodaruzide"];
    EXPECT_EQ(stored.data, Bytes("{}"));
    EXPECT_EQ(stored.playedTimeMs, 70000);
    EXPECT_EQ(stored.description, "later");
    EXPECT_TRUE(stored.hasCover);
    EXPECT_TRUE(Score(*other, 9, "board"));
    ASSERT_EQ(other->Flush(Soon()), "");
    // This device has no new change of its own; the flush brings in the score of 9 that the other
    // one has just written.
    ASSERT_EQ(games->Flush(Soon()), "");
    EXPECT_EQ(games->Account().leaderboards["board"].best, 9);
}

TEST_F(LocalGamesTest, WhatAnotherDeviceCommitsIsReadBackWhileTheGamePumpsWithItsOwnChangesKept) {
    auto games = SignedIn();
    EXPECT_TRUE(Score(*games, 10, "board"));
    ASSERT_EQ(games->Flush(Soon()), "");

    // Another device commits its saved game, then holds the file, so this device's next change
    // waits in the queue while the other's copy is read back.
    ASSERT_EQ(ExecOn(dir_ / "games.db", "INSERT INTO saved_games VALUES('dizodaruzide', "
                                        "CAST('{\"levelsUnlocked\":9}' AS BLOB), 'theirs', 500, NULL)"),
              "");
    // Taken after the insert, which needs to write to the file itself. While it is held, this
    // device can read the file but its own writes must wait.
    HeldLock other(dir_ / "games.db");
    ASSERT_TRUE(other.Held());
    EXPECT_TRUE(Score(*games, 25, "board"));
    EXPECT_TRUE(Progress(*games, "ach", 100.0));

    bool seen = false;
    // Reading back happens in the background, so frames are pumped until the game shows up. With 5
    // ms of sleep after each miss, 2000 frames allow at least 10 seconds.
    for (int frame = 0; frame < 2000 && !seen; ++frame) {
        games->Pump();
        seen = games->Account().savedGames.count("dizodaruzide") > 0;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(seen) << "the other device's saved game was never read back";
    auto [status, opened] = Open(*games, "dizodaruzide");
    ASSERT_EQ(status, GamesStatus::Success);
    EXPECT_EQ(opened->Description(), "theirs");
    EXPECT_EQ(Read(*games, opened).second, Bytes(R"({"levelsUnlocked":9})"));
    // The changes still waiting for the file count once, on top of what was read back.
    LocalAccount account = games->Account();
    EXPECT_EQ(account.leaderboards["board"].best, 25);
    // One submission was flushed before the lock and one is still queued, so the count is 1 + 1 =
    // 2. Applying the queued one again after a read would give 3.
    EXPECT_EQ(account.leaderboards["board"].submissions, 2);
    EXPECT_EQ(account.achievements["ach"].reports, 1);

    other.Release();
    // The queued changes are now written. The counts must stay as they were, since the changes
    // move from the queue to the file and are not added a second time.
    ASSERT_EQ(games->Flush(Soon()), "");
    account = games->Account();
    EXPECT_EQ(account.leaderboards["board"].submissions, 2);
    EXPECT_EQ(account.achievements["ach"].reports, 1);
    EXPECT_EQ(account.savedGames["dizodaruzide"].description, "theirs");
    EXPECT_EQ(DumpLocalGames(dir_),
              R"({"leaderboards":{"board":{"best":25,"submissions":2}},"achievements":{"ach":{"reports":1}},)"
              R"("savedGames":{"dizodaruzide":{"data":"{\"levelsUnlocked\":9}","description":"theirs",)"
              R"("playedTimeMs":500,"hasCover":false}}})");
}

// Requests are answered from memory while the file is locked. The changes pile up in a queue, a
// flush that runs out of time reports them, and they are written once the lock is gone.
TEST_F(LocalGamesTest, AHeldLockDelaysChangesWhileEveryRequestIsAnsweredAndDropsNone) {
    // The temporary client is destroyed at the end of this statement, so nothing but the lock
    // holder has the file open when the lock is taken.
    SignedIn()->Flush(Soon());  // the file exists, as after an earlier run
    HeldLock other(dir_ / "games.db");
    ASSERT_TRUE(other.Held());
    // Starts before the client opens, so that opening under the lock is covered by the check for
    // an empty log at the end.
    Log::Capture log;
    auto games = SignedIn();
    EXPECT_TRUE(Score(*games, 7, "board"));
    EXPECT_TRUE(Progress(*games, "ach", 100.0));
    auto [openStatus, opened] = Open(*games, "dizodaruzide");
    ASSERT_EQ(openStatus, GamesStatus::Success);
    EXPECT_EQ(Commit(*games, opened, {std::chrono::milliseconds(900), "mine", Bytes("png")}, "{}").first,
              GamesStatus::Success);
    EXPECT_EQ(Read(*games, opened).second, Bytes("{}"));

    // The short deadline is meant to pass while the lock is held. The four changes are the score,
    // the progress, the game created by opening it and its commit; the read adds none.
    const std::string waiting = games->Flush(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
    EXPECT_NE(waiting.find("could not write 4 changes"), std::string::npos) << waiting;
    EXPECT_NE(waiting.find("score for board, progress of ach, saved game dizodaruzide"), std::string::npos)
        << waiting;
    // The dump can read the locked file and finds it still empty, so no part of the queue was
    // written early.
    EXPECT_EQ(DumpLocalGames(dir_), R"({"leaderboards":{},"achievements":{},"savedGames":{}})");

    other.Release();
    EXPECT_EQ(games->Flush(Soon()), "");
    EXPECT_EQ(DumpLocalGames(dir_),
              R"({"leaderboards":{"board":{"best":7,"submissions":1}},"achievements":{"ach":{"reports":1}},)"
              R"("savedGames":{"dizodaruzide":{"data":"{}","description":"mine","playedTimeMs":900,"hasCover":true}}})");
    EXPECT_EQ(log.Entries().size(), 0u) << ::testing::PrintToString(log.Texts());
}

// Uses real processes, not just several clients in one, so that creating the file and writing to
// it compete as they would between separate games.
TEST_F(LocalGamesTest, TwoFirstLaunchesAtOnceBothGetTheirAccount) {
    constexpr int kGames = 4;
    constexpr int kScores = 50;
    // The games wait at a start line (the pipe's end closing) so that their opens meet.
    int startLine[2];
    ASSERT_EQ(pipe(startLine), 0);
    std::vector<pid_t> children;
    for (int g = 0; g < kGames; ++g) {
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // The read below ends only when every copy of the write end is closed. A child that
            // kept its inherited copy would hold back itself and the others.
            close(startLine[1]);
            char go;
            [[maybe_unused]] ssize_t n = read(startLine[0], &go, 1);
            Log::Capture childLog;
            bool ok = true;
            {
                // The client lives in an inner block so that it is destroyed, and anything it logs
                // on the way out is captured, before the log is checked. _exit below runs no
                // destructors.
                auto games = OpenLocalGames(dir_, true);
                games->Initialize(GamesConfig{.savedGames = true});
                games->Activate();
                games->SignIn(nullptr);
                games->Pump();
                for (int i = 0; i < kScores; ++i) {
                    std::optional<bool> taken;
                    games->ReportScore(i, "board", [&](bool t) { taken = t; });
                    games->Pump();
                    ok = ok && taken.value_or(false);
                }
                ok = ok && games->Flush(Soon()).empty();
            }
            for (const Log::Entry& e : childLog.Entries()) std::fprintf(stderr, "other game: %s\n", e.text.c_str());
            // Leaves without running the parent's inherited exit handlers or the rest of the test
            // program. The exit code is how the child reports its result, as its own assertions
            // would not reach the parent.
            _exit(ok && childLog.Entries().empty() ? 0 : 1);
        }
        children.push_back(child);
    }
    close(startLine[0]);
    // Closing the last write end gives all waiting children end of file at once, which starts
    // them.
    close(startLine[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a game went without its account";
    }
    // Each game reports 0 to 49, so the best is 49, and 4 games of 50 scores must add up to 200
    // submissions. A lost update between processes would make the total smaller.
    EXPECT_EQ(DumpLocalGames(dir_),
              R"({"leaderboards":{"board":{"best":49,"submissions":200}},"achievements":{},"savedGames":{}})");
}

TEST_F(LocalGamesTest, DumpPrintsTheAccountAsOneCompactObject) {
    // A folder that does not exist dumps as an empty account, not as an error.
    EXPECT_EQ(DumpLocalGames(dir_ / "nobody"), R"({"leaderboards":{},"achievements":{},"savedGames":{}})");
    {
        // No flush in this block: the dump below expects the changes to be in the file once the
        // client has been destroyed.
        auto games = SignedIn();
        Score(*games, 42, "lbB");
        Score(*games, 17, "lbB");
        // Reported after lbB but expected before it, since the dump orders entries by name.
        Score(*games, 3, "lbA");
        Progress(*games, "ach1", 100.0);
        SavedGameHandle game = Open(*games, "dizodaruzide").second;
        Commit(*games, game, {std::chrono::milliseconds(1234), "Saved \"here\"", Bytes("png")}, R"({"a":1})");
        // Opening alone is enough to store a game, so it appears in the dump with empty data and
        // no cover.
        Open(*games, "empty");
    }
    EXPECT_EQ(DumpLocalGames(dir_),
              R"({"leaderboards":{"lbA":{"best":3,"submissions":1},"lbB":{"best":42,"submissions":2}},)"
              R"("achievements":{"ach1":{"reports":1}},)"
              R"("savedGames":{"dizodaruzide":{"data":"{\"a\":1}","description":"Saved \"here\"",)"
              R"("playedTimeMs":1234,"hasCover":true},)"
              R"("empty":{"data":"","description":"","playedTimeMs":0,"hasCover":false}}})");
}

// The unreadable file must survive byte for byte under a new name, with one error logged, while
// the player gets a working account.
TEST_F(LocalGamesTest, AFileThatIsNotADatabaseIsKeptAsideAndAFreshAccountStarts) {
    const std::string kJunk = "this is not an account, just some text that someone wrote here\n";
    std::ofstream(dir_ / "games.db") << kJunk;
    Log::Capture log;
    auto games = SignedIn();

    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, Log::Level::Error);
    std::ifstream kept(dir_ / "games.db.corrupt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), kJunk);
    EXPECT_TRUE(Score(*games, 7, "board"));
    EXPECT_EQ(games->Account().leaderboards["board"].best, 7);
}

// Makes the same account twice and damages it each time with a different byte. The two kept files
// can then be told apart, which shows that the second did not overwrite the first.
TEST_F(LocalGamesTest, DamagedCopiesAreKeptAsideUnderTheNextFreeNumberAndCloudSaveWorksAgain) {
    auto readBytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The client is destroyed when the lambda returns, so the file is closed before the test
    // damages it.
    auto makeAccount = [&] {
        auto games = SignedIn();
        Score(*games, 300, "board");
        SavedGameHandle game = Open(*games, "dizodaruzide").second;
        Commit(*games, game, {std::chrono::milliseconds(5), "old", Bytes("png")}, R"({"levelsUnlocked":3})");
        ASSERT_EQ(games->Flush(Soon()), "");
    };
    const fs::path file = dir_ / "games.db";
    std::string kept[2];
    for (int copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy == 0 ? "first damaged copy" : "second damaged copy");
        makeAccount();
        DamagePage(file, 2, copy == 0 ? '\x11' : '\x22');  // the leaderboards' table
        // Copied after the damage and before the next open, because the kept file must match the
        // damaged one exactly.
        kept[copy] = readBytes(file);

        Log::Capture log;
        auto games = SignedIn();
        ASSERT_EQ(log.Entries().size(), 1u) << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(log.Entries()[0].level, Log::Level::Error);
        // The damage is found on opening, with no account in memory to fall back on, so this
        // client starts empty.
        EXPECT_TRUE(games->Account().leaderboards.empty());
        SavedGameHandle game = Open(*games, "dizodaruzide").second;
        EXPECT_EQ(Commit(*games, game, {std::chrono::milliseconds(9), "new", std::nullopt}, "{}").first,
                  GamesStatus::Success);
        ASSERT_EQ(games->Flush(Soon()), "");
        EXPECT_EQ(IntegrityOf(file), "ok");
        // hasCover is false although the old game had a cover: nothing is carried over from the
        // damaged file, and the new commit brought none.
        EXPECT_EQ(DumpLocalGames(dir_),
                  R"({"leaderboards":{},"achievements":{},"savedGames":{"dizodaruzide":{"data":"{}",)"
                  R"("description":"new","playedTimeMs":9,"hasCover":false}}})");
    }
    EXPECT_EQ(readBytes(dir_ / "games.db.corrupt"), kept[0]);
    EXPECT_EQ(readBytes(dir_ / "games.db.corrupt.2"), kept[1]);
}

// Unlike damage found on opening, the client already holds the whole account in memory here, so it
// can write everything to a new file and lose nothing.
TEST_F(LocalGamesTest, DamageFoundWhileRunningKeepsTheFileAsideAndRewritesTheAccount) {
    {
        auto games = SignedIn();
        Score(*games, 300, "board");
        Progress(*games, "ach", 50.0);
        SavedGameHandle game = Open(*games, "dizodaruzide").second;
        Commit(*games, game, {std::chrono::milliseconds(5), "mine", Bytes("png")}, R"({"levelsUnlocked":3})");
    }
    Log::Capture log;
    auto games = SignedIn();
    // The leaderboards' page is damaged under the running game; another program's commit then
    // makes the writer read the file afresh, and the damage shows.
    DamagePage(dir_ / "games.db", 2);
    ASSERT_EQ(ExecOn(dir_ / "games.db", "CREATE TABLE theirs(x)"), "");
    EXPECT_TRUE(Score(*games, 400, "board"));
    ASSERT_EQ(games->Flush(Soon()), "");
    // One more frame before the log is checked, so that an error reported from Pump is counted
    // too.
    games->Pump();

    ASSERT_EQ(log.Entries().size(), 1u) << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(log.Entries()[0].level, Log::Level::Error);
    EXPECT_TRUE(fs::exists(dir_ / "games.db.corrupt"));
    EXPECT_EQ(IntegrityOf(dir_ / "games.db"), "ok");
    // The score of 300 was loaded before the damage and 400 came after it, so 2 submissions with a
    // best of 400 show that both survived, as did the saved game with its cover.
    EXPECT_EQ(DumpLocalGames(dir_),
              R"({"leaderboards":{"board":{"best":400,"submissions":2}},"achievements":{"ach":{"reports":1}},)"
              R"("savedGames":{"dizodaruzide":{"data":"{\"levelsUnlocked\":3}","description":"mine",)"
              R"("playedTimeMs":5,"hasCover":true}}})");
}

// With no place for a file the client still has to answer each request, with a refusal, so the
// game can go on without an account.
TEST_F(LocalGamesTest, AFolderThatCannotHoldAnAccountDegradesToRefusals) {
    std::ofstream(dir_ / "file") << "x";  // a file where the folder should be
    Log::Capture log;
    auto games = OpenLocalGames(dir_ / "file", true);
    games->Initialize(GamesConfig{.savedGames = true});
    games->Activate();
    games->SignIn(nullptr);
    games->Pump();

    EXPECT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries()[0].level, Log::Level::Error);
    EXPECT_FALSE(Score(*games, 1, "board"));
    auto [status, game] = Open(*games, "slot");
    EXPECT_EQ(status, GamesStatus::InternalError);
    EXPECT_EQ(game, nullptr);
    EXPECT_EQ(Commit(*games, nullptr, {}, "x").first, GamesStatus::InternalError);
    EXPECT_TRUE(games->Account().leaderboards.empty());
}

TEST_F(LocalGamesTest, TheScreensOpenOnlyWhileSignedInAndShowTheAccountByName) {
    auto signedOut = OpenLocalGames(dir_, false);
    signedOut->ShowLeaderboards();
    signedOut->ShowAchievements();
    // The client was neither accepted nor activated, so asking for a screen must leave it closed.
    EXPECT_EQ(signedOut->Screens()->Open(), GamesScreens::Page::None);

    auto games = SignedIn();
    // Held by reference because the address is compared below; index 2 is also what OpenBoard is
    // given.
    const CatalogBoard& board = CatalogBoards()[2];
    const auto achievements = CatalogAchievements();
    ASSERT_TRUE(Score(*games, 1234, std::string(board.id)));
    ASSERT_TRUE(Progress(*games, std::string(achievements[1].id), 100));
    ASSERT_TRUE(Progress(*games, std::string(achievements[3].id), 40));

    GamesScreens& screens = *games->Screens();
    games->ShowLeaderboards();
    EXPECT_EQ(screens.Open(), GamesScreens::Page::Boards);
    screens.OpenBoard(2);
    // The board's scores arrive through completions, so a few frames pass before the page can be
    // ready. Await does not fit, as the test holds no result of its own.
    for (int frame = 0; frame < 3; ++frame) games->Pump();
    ASSERT_EQ(screens.Board().load, GamesScreens::Load::Ready);
    // Compares addresses, not contents: the page points at the catalog's own entry.
    EXPECT_EQ(screens.Board().board, &board);
    ASSERT_EQ(screens.Board().top.size(), 1u);
    EXPECT_EQ(screens.Board().top[0].playerName, kLocalPlayerName);
    EXPECT_EQ(screens.Board().top[0].score, 1234);
    EXPECT_TRUE(screens.Board().top[0].isPlayer);
    EXPECT_EQ(screens.Board().around.size(), 1u);
    EXPECT_EQ(screens.PlayerName(), kLocalPlayerName);
    screens.Back();
    EXPECT_EQ(screens.Open(), GamesScreens::Page::Boards);

    // Called while the list of boards is still open. It replaces that page, since the single Back
    // below leads to None and not to the boards.
    games->ShowAchievements();
    for (int frame = 0; frame < 3; ++frame) games->Pump();
    ASSERT_EQ(screens.AchievementsLoad(), GamesScreens::Load::Ready);
    const auto& rows = screens.Achievements();
    ASSERT_EQ(rows.size(), achievements.size());
    // Every catalog entry gets a row in catalog order, including those without a report. Only
    // entry 1, at 100, is unlocked; entry 3 shows 40 and the rest 0.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].info, &achievements[i]);
        EXPECT_EQ(rows[i].unlocked, i == 1) << rows[i].info->name;
        EXPECT_EQ(rows[i].percent, i == 1 ? 100 : i == 3 ? 40 : 0) << rows[i].info->name;
    }
    screens.Back();
    EXPECT_EQ(screens.Open(), GamesScreens::Page::None);
    // Each counter is 1: the calls on the signed-out client went to its own screens.
    EXPECT_EQ(screens.AchievementsAsked(), 1);
    EXPECT_EQ(screens.LeaderboardsAsked(), 1);
}

TEST_F(LocalGamesTest, AnUnlockIsToldOnceAndARenameIsKept) {
    {
        auto games = SignedIn();
        std::vector<std::string> unlocked;
        games->OnAchievementUnlocked([&](const std::string& id) { unlocked.push_back(id); });
        EXPECT_TRUE(Progress(*games, "half", 50));
        EXPECT_TRUE(Progress(*games, "whole", 100));
        EXPECT_TRUE(Progress(*games, "whole", 100));
        EXPECT_TRUE(Progress(*games, "half", 100));
        // "half" at 50 tells nothing, "whole" is told on its first 100 only, and "half" is told
        // when it reaches 100, which puts it second.
        EXPECT_EQ(unlocked, (std::vector<std::string>{"whole", "half"}));

        // Refused are an empty name, one of blanks only, one that is too long and one with a
        // control character. Each refusal must still arrive as an answer.
        for (const char* refused : {"", "   ", "a name of twenty-five chars", "tab\there"}) {
            std::optional<bool> taken;
            games->SetPlayerName(refused, [&](bool ok) { taken = ok; });
            EXPECT_FALSE(Await(*games, taken)) << "\"" << refused << "\"";
        }
        std::optional<bool> taken;
        // The blanks around the name are dropped and the one inside is kept. The two escaped bytes
        // are one accented letter in UTF-8 and must come through unchanged.
        games->SetPlayerName("  Ada \xC3\xA9  ", [&](bool ok) { taken = ok; });
        EXPECT_TRUE(Await(*games, taken));
        EXPECT_EQ(games->Flush(Soon()), "");
    }
    // The first client is gone by now, so the name this one returns was read from the file.
    auto games = SignedIn();
    std::optional<std::string> name;
    games->LoadPlayerName([&](bool ok, std::string text) {
        EXPECT_TRUE(ok);
        name = text;
    });
    EXPECT_EQ(Await(*games, name), "Ada \xC3\xA9");
}

}  // namespace
