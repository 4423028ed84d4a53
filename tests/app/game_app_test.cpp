// Whole runs of the game against its stores: one game per data folder, and files held by another
// program while a script plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "platform/base/json.h"
#include "platform/store/folder_lock.h"
#include "support/database_file.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

const std::string kFirstWin = std::string(SKY_CONTENT_DIR) + "/../tests/scripts/first_win.play";

// A file that is not there yet reads as empty text, so WaitForText can poll a log before the game
// has created it.
std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Every file under the folder with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    // Keyed by full path, so comparing two snapshots shows a file added, removed or changed in
    // content. Timestamps and empty folders do not count.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().string()] = FileBytes(entry.path());
    return files;
}

/// Waits, within a bound, until the file holds the text; whether it did.
bool WaitForText(const fs::path& file, const std::string& text) {
    // At most 6000 tries with 10 ms between them, so about a minute plus the time spent reading.
    // The file is read whole each time because another process is still appending to it.
    for (int i = 0; i < 6000; ++i) {
        if (FileBytes(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

/// The stage 1 record the game stored in the folder, parsed.
std::optional<Json> StageOne(const fs::path& data, const fs::path& scratch) {
    RunResult get = RunSkyrocket({"settings", "get", "tq2_stage1", "--data-dir", data.string()}, scratch);
    // A failed command and output that does not parse both come back as nullopt, so callers need
    // one assertion before they read the record.
    return get.exitCode == 0 ? ParseJson(get.out) : std::nullopt;
}

TEST(OneGamePerFolder, ASecondGameIsRefusedAtOnceAndChangesNothing) {
    TempFolder dir;
    const fs::path data = dir.Path() / "data";
    // A game sets the folder up and exits before the lock is taken, so the snapshot below is of a
    // folder that has been played in.
    ASSERT_EQ(RunSkyrocket({"--headless", "--frames", "5", "--data-dir", data.string()}, dir.Path() / "o").exitCode, 0);
    FolderLock running(data);  // a game holding the folder
    ASSERT_EQ(running.Result(), FolderLock::Outcome::Held);
    // Taken after the lock, so whatever taking the lock leaves in the folder is in both snapshots
    // and cannot be blamed on the refused game.
    const auto before = Contents(data);
    const fs::path log = dir.Path() / "second.log";
    // Both kinds of run are tried, a fixed number of frames and a script, since the refusal must
    // not depend on what the game was asked to play.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--headless", "--frames", "5"}, {"--headless", "--script", kFirstWin}}) {
        args.insert(args.end(), {"--data-dir", data.string(), "--log", log.string()});
        RunResult second = RunSkyrocket(args, dir.Path() / "o");
        EXPECT_EQ(second.exitCode, 1);
        // The whole of stderr is compared, so an extra line would fail too. The lock is held by
        // the test's own process, which is why the message must carry getpid().
        EXPECT_EQ(second.err, "skyrocket: another game is running on the data folder " + data.string() +
                                  " (process " + std::to_string(getpid()) + "); quit it first\n");
    }
    EXPECT_TRUE(Contents(data) == before) << "the refused game changed the data folder";
    EXPECT_FALSE(fs::exists(log)) << "the refused game wrote its log";
}

TEST(OneGamePerFolder, TheFirstGameFinishesItsScriptWithItsProgressWhileTheSecondIsRefused) {
    TempFolder dir;
    const fs::path data = dir.Path() / "data";
    ASSERT_EQ(RunSkyrocket({"--headless", "--frames", "5", "--data-dir", data.string()}, dir.Path() / "o").exitCode, 0);

    // Another program holds games.db, so the first game, its script played, waits at exit with the
    // folder still its own: the second game meets it there.
    auto other = std::make_unique<HeldLock>(data / "games.db");
    ASSERT_TRUE(other->Held());
    const fs::path log = dir.Path() / "first.log";
    pid_t first = StartSkyrocket({"--headless", "--seed", "1", "--data-dir", data.string(), "--script", kFirstWin,
                                  "--log", log.string()},
                                 dir.Path() / "first");
    ASSERT_GT(first, 0);
    // This line in the log is the point of synchronisation: the first game has played its script
    // and is stuck at exit. Starting the second game without waiting for it could run ahead of the
    // first game taking the folder.
    ASSERT_TRUE(WaitForText(log, "waiting for games.db")) << FileBytes(log);

    RunResult second = RunSkyrocket({"--headless", "--seed", "1", "--data-dir", data.string(), "--script", kFirstWin},
                                    dir.Path() / "second");
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("another game is running on the data folder " + data.string()), std::string::npos)
        << second.err;

    // The lock must go before FinishSkyrocket, or the test would wait for a game that is itself
    // waiting for the test.
    other.reset();
    RunResult run = FinishSkyrocket(first, dir.Path() / "first");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::optional<Json> record = StageOne(data, dir.Path() / "o");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->at("levels").at("1").at("starsCollected"), 3);
    EXPECT_EQ(record->at("levels").at("2").at("isLocked"), false);
}

/// A store file held by another program while the first-win script plays.
struct HeldStore {
    // Becomes the suffix of the test's name. GoogleTest takes only letters, digits and underscores
    // there, so the file name with its dot cannot serve.
    const char* name;
    // Relative to the data folder. It is used both to take the lock and to recognise the "waiting
    // for" line in the log.
    const char* file;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// a failure would print the raw bytes of the struct.
void PrintTo(const HeldStore& store, std::ostream* os) {
    *os << store.file;
}

class HeldStoreTest : public ::testing::TestWithParam<HeldStore> {};

TEST_P(HeldStoreTest, TheWholeFirstWinPlaysWhileTheFileIsHeldAndNothingIsLostAfterIt) {
    TempFolder dir;
    const fs::path data = dir.Path() / "data";
    ASSERT_EQ(RunSkyrocket({"--headless", "--frames", "5", "--data-dir", data.string()}, dir.Path() / "o").exitCode, 0);

    auto other = std::make_unique<HeldLock>(data / GetParam().file);
    ASSERT_TRUE(other->Held());
    const fs::path log = dir.Path() / "run.log";
    pid_t game = StartSkyrocket({"--headless", "--seed", "1", "--data-dir", data.string(), "--script", kFirstWin,
                                 "--log", log.string()},
                                dir.Path() / "run");
    ASSERT_GT(game, 0);
    // The exit's wait for the file is logged after the script's last line: every frame of the
    // script ran while the file was held.
    ASSERT_TRUE(WaitForText(log, std::string("waiting for ") + GetParam().file)) << FileBytes(log);
    // Checked before the lock is released, so the saved game must have loaded while the file was
    // still held.
    EXPECT_NE(FileBytes(log).find("SaveGameLoaded, success=Success"), std::string::npos);
    // The game is waiting for this release to exit, so it has to come before FinishSkyrocket.
    other.reset();

    RunResult run = FinishSkyrocket(game, dir.Path() / "run");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // A zero exit code alone would miss a store error that the game logged and then carried on
    // from.
    EXPECT_EQ(FileBytes(log).find("[error]"), std::string::npos) << FileBytes(log);

    std::optional<Json> record = StageOne(data, dir.Path() / "o");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->at("levels").at("2").at("isLocked"), false);
    // The stage record and the games account are both read back whichever file was held, so
    // holding one store must not cost progress in the other.
    RunResult dump = RunSkyrocket({"games", "dump", "--data-dir", data.string()}, dir.Path() / "o");
    std::optional<Json> account = ParseJson(dump.out);
    ASSERT_TRUE(account) << dump.out << dump.err;
    EXPECT_FALSE(account->at("achievements").empty()) << dump.out;
    EXPECT_EQ(account->at("savedGames").at("dizodaruzide").at("data"),
              R"({"levelsUnlocked":2,"levels2Unlocked":0,"levels3Unlocked":0,"CoinsTotal":0})");
}

INSTANTIATE_TEST_SUITE_P(Stores, HeldStoreTest,
                         ::testing::Values(HeldStore{"Settings", "settings.db"}, HeldStore{"Games", "games.db"}),
                         [](const ::testing::TestParamInfo<HeldStore>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A store whose file is a folder cannot keep anything: the game plays on in memory, and the run
// fails at its end, naming the file, as for any value it could not write.
TEST(StoreInTheWay, AStoreFileThatIsAFolderFailsTheRunWithAMessage) {
    for (const char* store : {"settings.db", "games.db"}) {
        SCOPED_TRACE(store);
        TempFolder dir;
        const fs::path data = dir.Path() / "data";
        fs::create_directories(data / store);
        const RunResult run =
            RunSkyrocket({"--headless", "--seed", "1", "--data-dir", data.string(), "--frames", "30"}, dir.Path() / "o");
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(std::string(store) + " (a folder is in its place)"), std::string::npos) << run.err;
        EXPECT_TRUE(fs::is_directory(data / store)) << "the folder is the player's: left as it was";
    }
}

}  // namespace
