/*
 * Tests the settings stores: the kinds and defaults of values in memory and on disk, then how the
 * disk store copes with rivals, damage, missing rights and a full disk. A write is visible to
 * reads on the same store at once but reaches settings.db later, so tests flush or close a store
 * before they look at the file or count on a reopened store. Errors are counted through a log
 * capture, which has to be started before the step it watches. Most failure tests end by reopening
 * the folder, which shows what was really saved.
 */
#include "platform/store/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "support/database_file.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

/// A deadline for a flush that has nothing to wait for but the disk.
std::chrono::steady_clock::time_point Soon() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(10);
}

/// The settings file of a store opened on the folder.
fs::path SettingsFile(const TempFolder& folder) { return folder.Path() / "settings.db"; }

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// expected bytes fails instead of throwing.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is closed and its bytes handed to the system before the
// function returns.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

int ErrorCount(const Log::Capture& log) {
    const auto& entries = log.Entries();
    return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                          [](const Log::Entry& e) { return e.level == Log::Level::Error; }));
}

/// A store on disk with a few values, closed so that everything is in settings.db itself.
std::string MakeStoredFile(const TempFolder& folder) {
    auto store = OpenSettings(folder.Path());
    // Each value is one letter repeated 200 times: key0 holds 'a', key26 starts over with 'a', and
    // key39 holds 'n' because 39 % 26 is 13. The 8000 bytes of text need more than one page of
    // 4096, which the tests that damage single pages rely on.
    for (int i = 0; i < 40; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
    store.reset();
    return ReadBytes(SettingsFile(folder));
}

// --- Defaults and kinds, on both stores -------------------------------------------------------------

/// Makes the store under test; the folder outlives it.
using StoreFactory = std::function<std::unique_ptr<SettingsStore>(const TempFolder&)>;

struct StoreKind {
    // Used as the suffix of the test name and compared with "memory" to skip the reopening pass.
    const char* name;
    StoreFactory make;
};
// GoogleTest finds this overload by argument type and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const StoreKind& kind, std::ostream* os) {
    *os << kind.name;
}

class SettingsKinds : public ::testing::TestWithParam<StoreKind> {
protected:
    TempFolder folder_;
};

TEST_P(SettingsKinds, ReadsGiveTheStoredValueOfTheirKindElseTheDefault) {
    // One row describes a write to key "k" and what both getters must then return. The getter of
    // the other kind has to give back its default: after SetInt of 5, GetInt gives 5 and GetString
    // gives "NAN".
    struct Case {
        const char* what;
        std::function<void(SettingsStore&)> write;  // nothing written when empty
        int intDefault;
        int expectedInt;
        const char* textDefault;
        std::string expectedText;
        bool present;
    };
    // The text with a zero byte is built with an explicit length of 4: 'a', the zero and the two
    // bytes of one UTF-8 letter. Without the length, the string would end at the zero and the case
    // would only test "a".
    const Case cases[] = {
        {"absent key", nullptr, 1, 1, "NAN", "NAN", false},
        {"integer", [](SettingsStore& s) { s.SetInt("k", 5); }, 1, 5, "NAN", "NAN", true},
        {"zero", [](SettingsStore& s) { s.SetInt("k", 0); }, 1, 0, "x", "x", true},
        {"lowest int", [](SettingsStore& s) { s.SetInt("k", INT_MIN); }, 1, INT_MIN, "x", "x", true},
        {"highest int", [](SettingsStore& s) { s.SetInt("k", INT_MAX); }, 1, INT_MAX, "x", "x", true},
        {"text", [](SettingsStore& s) { s.SetString("k", "EASY"); }, 7, 7, "NORMAL", "EASY", true},
        {"text of digits stays text", [](SettingsStore& s) { s.SetString("k", "12"); }, 7, 7, "", "12", true},
        {"empty text is a value", [](SettingsStore& s) { s.SetString("k", ""); }, 7, 7, "NAN", "", true},
        {"text with a zero byte and UTF-8",
         [](SettingsStore& s) { s.SetString("k", std::string("a\0\xc3\xa9", 4)); }, 7, 7, "NAN",
         std::string("a\0\xc3\xa9", 4), true},
        {"int then text: the last kind counts",
         [](SettingsStore& s) {
             // A key holds one value of one kind. The later text replaces the 3, so GetInt falls
             // back to its default 9.
             s.SetInt("k", 3);
             s.SetString("k", "NORMAL");
         },
         9, 9, "EASY", "NORMAL", true},
        {"text then int: the last kind counts",
         [](SettingsStore& s) {
             s.SetString("k", "NORMAL");
             s.SetInt("k", 2);
         },
         9, 2, "EASY", "EASY", true},
        {"overwritten integer",
         [](SettingsStore& s) {
             s.SetInt("k", 1);
             s.SetInt("k", 0);
         },
         1, 0, "x", "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps the "k" of one case from being found by the next.
        TempFolder folder;
        // The second pass writes nothing. The store of the first pass is destroyed at the end of
        // its iteration, so the values read now must have come from the disk.
        for (bool reopened : {false, true}) {
            SCOPED_TRACE(reopened ? "after reopening" : "at once");
            std::unique_ptr<SettingsStore> store = GetParam().make(folder);
            if (!reopened && c.write) c.write(*store);
            EXPECT_EQ(store->GetInt("k", c.intDefault), c.expectedInt);
            EXPECT_EQ(store->GetString("k", c.textDefault), c.expectedText);
            EXPECT_EQ(store->HasKey("k"), c.present);
            // A key that merely begins with a stored key must not count as present.
            EXPECT_FALSE(store->HasKey("k2"));
            // The memory factory ignores the folder, so a second store would start empty and fail
            // the expectations.
            if (std::string(GetParam().name) == "memory") break;
        }
    }
}

TEST_P(SettingsKinds, ListIsSortedByKeyWithKindsAndDecimalIntegers) {
    auto store = GetParam().make(folder_);
    store->SetString("tq_difficulty", "EASY");
    store->SetInt("attempts12", 3);
    store->SetInt("attempts2", -4);
    store->SetInt("tq_audio", 1);
    // The second write to attempts12 replaces the 3, so five writes leave four entries.
    store->SetInt("attempts12", 4);

    std::vector<SettingsStore::Entry> list = store->List();
    // The loop below indexes the expected array by the size of the list, so a wrong size must stop
    // the test here.
    ASSERT_EQ(list.size(), 4u);
    // Keys sort character by character, not by number: attempts12 comes before attempts2 because
    // '1' is less than '2'.
    const SettingsStore::Entry expected[] = {{"attempts12", false, "4"},
                                             {"attempts2", false, "-4"},
                                             {"tq_audio", false, "1"},
                                             {"tq_difficulty", true, "EASY"}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].key, expected[i].key);
        EXPECT_EQ(list[i].isText, expected[i].isText);
        EXPECT_EQ(list[i].value, expected[i].value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, SettingsKinds,
    ::testing::Values(StoreKind{"memory", [](const TempFolder&) { return MakeMemorySettings(); }},
                      StoreKind{"sqlite", [](const TempFolder& f) { return OpenSettings(f.Path()); }}),
    [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

// --- The store on disk ------------------------------------------------------------------------------

TEST(SqliteSettings, CreatesTheFolderAndKeepsEveryValueAcrossReopening) {
    TempFolder folder;
    fs::path dataDir = folder.Path() / "nested" / "skyrocket";
    Log::Capture log;
    {
        // The inner scope closes this store, so the file check and the second store see finished
        // writes.
        auto store = OpenSettings(dataDir);
        for (int level = 1; level <= 48; ++level)
            store->SetInt("attempts" + std::to_string(level), level * 3);
        store->SetString("tq2_stage1", R"({"levels":[{"stars":3}]})");
    }
    EXPECT_TRUE(fs::is_regular_file(dataDir / "settings.db"));
    auto store = OpenSettings(dataDir);
    // 48 attempt counters and one text make 49 entries; the last counter is 48 * 3 = 144.
    EXPECT_EQ(store->List().size(), 49u);
    EXPECT_EQ(store->GetInt("attempts48", 1), 144);
    EXPECT_EQ(store->GetString("tq2_stage1", "NAN"), R"({"levels":[{"stars":3}]})");
    EXPECT_EQ(ErrorCount(log), 0);
}

TEST(SqliteSettings, TwoProcessesOnOneFolderKeepEachOthersWrites) {
    TempFolder folder;
    constexpr int kWrites = 300;
    // The fork comes before either process opens a store. An SQLite connection must not be carried
    // across a fork, and a thread of the parent would not exist in the child.
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        Log::Capture childLog;
        auto store = OpenSettings(folder.Path());
        for (int i = 0; i < kWrites; ++i) store->SetInt("child" + std::to_string(i), i);
        // Closing the store before the log is read lets errors from its last writes count too.
        store.reset();
        for (const Log::Entry& e : childLog.Entries())
            if (e.level == Log::Level::Error) std::fprintf(stderr, "other process: %s\n", e.text.c_str());
        // _exit runs no destructors or exit handlers, so the child leaves the shared temporary
        // folder and the test run to the parent.
        _exit(ErrorCount(childLog) == 0 ? 0 : 1);
    }
    Log::Capture log;
    {
        auto store = OpenSettings(folder.Path());
        for (int i = 0; i < kWrites; ++i) store->SetInt("parent" + std::to_string(i), i);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process logged a failed write";
    EXPECT_EQ(ErrorCount(log), 0);

    auto store = OpenSettings(folder.Path());
    // Both processes wrote 300 different keys, so 600 must remain; the highest index is 299.
    EXPECT_EQ(store->List().size(), 2u * kWrites);
    EXPECT_EQ(store->GetInt("child299", -1), 299);
    EXPECT_EQ(store->GetInt("parent299", -1), 299);
}

TEST(SqliteSettings, TwoOpenStoresOnOneFolderBothKeepTheirWrites) {
    TempFolder folder;
    {
        auto first = OpenSettings(folder.Path());
        auto second = OpenSettings(folder.Path());
        // The writes alternate between two stores that are open together. A store that replaced
        // the whole file with its own view would drop the values of the other.
        first->SetInt("tq_audio", 0);
        second->SetInt("tq_music", 0);
        first->SetString("tq_difficulty", "NORMAL");
        second->SetInt("attempts1", 2);
    }
    auto store = OpenSettings(folder.Path());
    EXPECT_EQ(store->GetInt("tq_audio", 1), 0);
    EXPECT_EQ(store->GetInt("tq_music", 1), 0);
    EXPECT_EQ(store->GetString("tq_difficulty", "EASY"), "NORMAL");
    EXPECT_EQ(store->GetInt("attempts1", 1), 2);
}

/// Turns a good settings.db into a bad one.
struct BrokenFile {
    // Becomes part of the test name, so it must be unique and hold no spaces.
    const char* what;
    // Takes the bytes of an intact file and returns those to put in its place.
    std::function<std::string(const std::string& good)> make;
};

void PrintTo(const BrokenFile& file, std::ostream* os) {
    *os << file.what;
}

class SqliteSettingsBrokenFile : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(SqliteSettingsBrokenFile, IsMovedAsideWithOneErrorAndAFreshStoreWorks) {
    TempFolder folder;
    std::string bad = GetParam().make(MakeStoredFile(folder));
    WriteBytes(SettingsFile(folder), bad);
    // Logs left by the broken file must not be replayed into the fresh one.
    WriteBytes(fs::path(SettingsFile(folder)) += "-wal", std::string(5000, 'w'));
    // Operator += extends the file name without adding a separator, which gives settings.db-wal
    // and settings.db-shm, the names SQLite uses beside the database.
    WriteBytes(fs::path(SettingsFile(folder)) += "-shm", std::string(32768, 's'));

    Log::Capture log;
    {
        auto store = OpenSettings(folder.Path());
        // The damage has to be noticed while opening, before any value is read or written here.
        EXPECT_EQ(ErrorCount(log), 1) << ::testing::PrintToString(log.Texts());
        // Nothing is salvaged, even where the broken file still holds intact pages.
        EXPECT_FALSE(store->HasKey("key0"));
        store->SetInt("tq_firstrun_1", 0);
        EXPECT_EQ(store->GetInt("tq_firstrun_1", 1), 0);
    }
    // The file kept aside must match the broken one byte for byte, so opening may not alter it
    // before it is moved.
    EXPECT_EQ(ReadBytes(fs::path(SettingsFile(folder)) += ".corrupt"), bad);
    // These two checks hold both when the planted files are gone and when SQLite has made new ones
    // under the same names.
    EXPECT_NE(ReadBytes(fs::path(SettingsFile(folder)) += "-wal"), std::string(5000, 'w'));
    EXPECT_NE(ReadBytes(fs::path(SettingsFile(folder)) += "-shm"), std::string(32768, 's'));

    auto store = OpenSettings(folder.Path());
    EXPECT_EQ(store->GetInt("tq_firstrun_1", 1), 0);
    EXPECT_EQ(store->List().size(), 1u);
    // The capture spans both openings, so a total of one shows that the fresh file reopened
    // without complaint.
    EXPECT_EQ(ErrorCount(log), 1);
}

// The SQLite header fills the first 100 bytes, so the cuts at 50, 100 and 1000 bytes end inside
// it, right behind it and within the first page of 4096.
INSTANTIATE_TEST_SUITE_P(
    Files, SqliteSettingsBrokenFile,
    ::testing::Values(
        BrokenFile{"Garbage",
                   [](const std::string& good) {
                       std::string bytes(good.size(), '\0');
                       // The fixed seed gives the same garbage on every run. The top byte of each
                       // state is used because the low bits of such a generator repeat after short
                       // cycles.
                       unsigned state = 12345;
                       for (char& c : bytes)
                           c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
                       return bytes;
                   }},
        BrokenFile{"Text", [](const std::string&) { return std::string("tq_audio=1\ntq_music=0\n"); }},
        BrokenFile{"TruncatedInTheHeader", [](const std::string& good) { return good.substr(0, 50); }},
        BrokenFile{"TruncatedAfterTheHeader", [](const std::string& good) { return good.substr(0, 100); }},
        BrokenFile{"TruncatedInTheFirstPage", [](const std::string& good) { return good.substr(0, 1000); }},
        BrokenFile{"TruncatedToHalf",
                   [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        BrokenFile{"LastPageMissing",
                   [](const std::string& good) { return good.substr(0, good.size() - 4096); }},
        // In the file MakeStoredFile leaves, page 2 is the table's root and page 3 the key index.
        BrokenFile{"TablePageOverwritten",
                   [](const std::string& good) {
                       // Page n starts at byte (n - 1) * 4096, so page 2 covers bytes 4096 to
                       // 8191. Page 1 with the header stays intact, and a look at the header alone
                       // would miss this damage.
                       std::string bytes = good;
                       std::fill(bytes.begin() + 4096, bytes.begin() + 8192, '\x7f');
                       return bytes;
                   }},
        BrokenFile{"IndexPageZeroed",
                   [](const std::string& good) {
                       // Page 3 covers bytes 8192 to 12287. The table's root page is untouched, so
                       // only a check that includes the index can find this.
                       std::string bytes = good;
                       std::fill(bytes.begin() + 8192, bytes.begin() + 12288, '\0');
                       return bytes;
                   }}),
    [](const ::testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.what); });

TEST(SqliteSettings, ASecondBrokenFileDoesNotReplaceTheFirstOneKeptAside) {
    TempFolder folder;
    fs::path corrupt = fs::path(SettingsFile(folder)) += ".corrupt";
    WriteBytes(SettingsFile(folder), std::string(4096, 'x'));
    // The returned store is destroyed at the end of the statement. By then the 'x' file has been
    // moved aside and its name is free for the next broken file.
    OpenSettings(folder.Path());
    WriteBytes(SettingsFile(folder), std::string(4096, 'y'));
    // Started after the first broken file, so the single error expected below belongs to the
    // second.
    Log::Capture log;
    auto store = OpenSettings(folder.Path());
    EXPECT_EQ(ReadBytes(corrupt), std::string(4096, 'x'));
    EXPECT_EQ(ReadBytes(fs::path(SettingsFile(folder)) += ".corrupt.2"), std::string(4096, 'y'));
    EXPECT_EQ(ErrorCount(log), 1);
}

TEST(SqliteSettings, AnUnreachableFolderLogsOnceAndKeepsValuesInMemory) {
    TempFolder folder;
    WriteBytes(folder.Path() / "file", "not a folder");
    Log::Capture log;
    // A regular file stands where a parent folder is needed, so the folder cannot be created
    // whatever rights the user has.
    auto store = OpenSettings(folder.Path() / "file" / "skyrocket");
    EXPECT_EQ(ErrorCount(log), 1);
    // The error count must stay at one through all 51 writes, and the last of these 50 leaves 49
    // to read.
    for (int i = 0; i < 50; ++i) store->SetInt("attempts1", i);
    store->SetString("tq_difficulty", "NORMAL");
    EXPECT_EQ(store->GetInt("attempts1", 1), 49);
    EXPECT_EQ(store->GetString("tq_difficulty", "EASY"), "NORMAL");
    EXPECT_EQ(ErrorCount(log), 1);
}

TEST(SqliteSettings, AReadOnlyFolderKeepsTheStoredValuesReadableAndNewOnesInMemory) {
    TempFolder folder;
    // The temporary store closes at the end of this statement, so the value is on disk before the
    // folder loses its write permission.
    OpenSettings(folder.Path())->SetInt("tq_music", 0);
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    // Permission bits do not stop a user such as root. If the probe file can be made, the folder
    // is not read-only in effect and the test would prove nothing.
    if (std::ofstream(folder.Path() / "probe")) {
        GTEST_SKIP() << "this user can write into a read-only folder";
    }
    Log::Capture log;
    auto store = OpenSettings(folder.Path());
    EXPECT_EQ(store->GetInt("tq_music", 1), 0);
    store->SetInt("tq_audio", 0);
    store->SetInt("tq_audio", 1);
    // The default 7 was never written, so a 1 can only be the later of the two values held in
    // memory.
    EXPECT_EQ(store->GetInt("tq_audio", 7), 1);
    EXPECT_EQ(ErrorCount(log), 1) << ::testing::PrintToString(log.Texts());
}

TEST(SqliteSettings, AFullDiskLogsOnceKeepsValuesAndWritesThemWhenThereIsRoomAgain) {
    TempFolder folder;
    auto store = OpenSettings(folder.Path());
    store->SetInt("tq_audio", 1);
    // The flush puts the first value on disk before the file sizes are measured for the limit.
    ASSERT_EQ(store->Flush(Soon()), "");

    // Files may not grow past their present size: every later commit fails like a full disk.
    std::error_code ec;
    // The limit holds for each file separately. Taking the larger of the two sizes lets bytes
    // within it be rewritten, while neither the log nor the database can grow past it.
    auto limit = std::max(fs::file_size(fs::path(SettingsFile(folder)) += "-wal", ec), fs::file_size(SettingsFile(folder)));
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(limit);
    // By default SIGXFSZ ends a process that writes past the limit. When it is ignored, the write
    // fails with an error that the store can handle.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    Log::Capture log;
    setrlimit(RLIMIT_FSIZE, &tight);
    std::vector<std::string> readBack;
    for (int i = 0; i < 20; ++i) {
        std::string key = "tq2_stage" + std::to_string(i);
        store->SetString(key, std::string(3000, 'r'));
        // The values are only collected here and compared once the old limit is back, because the
        // limit also covers any file the test output goes to.
        readBack.push_back(store->GetString(key, "NAN"));
    }
    // The writer meets the full disk on its own thread; its one error line comes with a later frame.
    bool reported = false;
    // Up to 2000 rounds with pauses of 5 milliseconds give the writer about ten seconds to report;
    // the loop ends at the first error.
    for (int frame = 0; frame < 2000 && !reported; ++frame) {
        store->Pump();
        reported = ErrorCount(log) > 0;
        if (!reported) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(reported);
    for (const std::string& text : readBack) EXPECT_EQ(text, std::string(3000, 'r'));

    store->SetInt("tq_music", 0);
    // An empty result means nothing is left waiting, so the 20 texts refused earlier must have
    // been written along with the new value.
    EXPECT_EQ(store->Flush(Soon()), "");
    store.reset();
    store = OpenSettings(folder.Path());
    // tq_audio, 20 stages and tq_music make 22 entries.
    EXPECT_EQ(store->List().size(), 22u);
    EXPECT_EQ(store->GetString("tq2_stage19", "NAN"), std::string(3000, 'r'));
    EXPECT_EQ(store->GetInt("tq_music", 1), 0);
    EXPECT_EQ(ErrorCount(log), 1) << ::testing::PrintToString(log.Texts());
}

// --- Another program holding the file ----------------------------------------------------------------

TEST(SqliteSettings, AHeldLockDelaysWritesAndDropsNone) {
    TempFolder folder;
    MakeStoredFile(folder);
    Log::Capture log;
    auto store = OpenSettings(folder.Path());
    // The lock is taken after the store has opened, so it is the writes that meet it and not the
    // opening.
    HeldLock other(SettingsFile(folder));
    ASSERT_TRUE(other.Held());
    // The row from the other program must survive too; it is looked up after the lock is released.
    ASSERT_TRUE(other.Exec("INSERT INTO prefs VALUES('theirs', 'int', 7)"));

    // Every write is seen at once, though none can reach the file yet.
    for (int level = 1; level <= 48; ++level) store->SetInt("attempts" + std::to_string(level), level);
    store->SetString("tq2_stage1", "{\"id\":1}");
    EXPECT_EQ(store->GetInt("attempts48", 1), 48);
    EXPECT_EQ(store->GetString("tq2_stage1", "NAN"), "{\"id\":1}");
    // The lock outlasts this deadline of 300 milliseconds, so Flush has to return with a
    // description of what is waiting.
    std::string waiting = store->Flush(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
    // 48 counters and one text make 49 values. The message names them in the order they were
    // written; sorted by key, attempts10 would follow attempts1.
    EXPECT_NE(waiting.find("could not write 49 values"), std::string::npos) << waiting;
    EXPECT_NE(waiting.find("locked"), std::string::npos) << waiting;
    EXPECT_NE(waiting.find("attempts1, attempts2"), std::string::npos) << waiting;

    other.Release();
    EXPECT_EQ(store->Flush(Soon()), "");
    store.reset();
    store = OpenSettings(folder.Path());
    // 40 values from the start, 49 that had to wait and one from the other program make 90.
    EXPECT_EQ(store->List().size(), 40u + 49u + 1u);
    EXPECT_EQ(store->GetInt("attempts48", 1), 48);
    EXPECT_EQ(store->GetInt("theirs", 0), 7);
    // Waiting for a lock is no error, even when a flush runs out of time.
    EXPECT_EQ(ErrorCount(log), 0) << ::testing::PrintToString(log.Texts());
}

TEST(SqliteSettings, DamageFoundWhileRunningKeepsTheFileAsideAndRewritesTheValuesInMemory) {
    TempFolder folder;
    MakeStoredFile(folder);
    Log::Capture log;
    auto store = OpenSettings(folder.Path());
    ASSERT_EQ(store->List().size(), 40u);

    // The key index is damaged under the running game; another program's commit then makes the
    // store read its pages afresh, and the next write finds the damage.
    DamagePage(SettingsFile(folder), 3);
    ASSERT_EQ(ExecOn(SettingsFile(folder), "CREATE TABLE theirs(x)"), "");
    store->SetInt("tq_music", 0);
    // The flush succeeds despite the damage because the store rebuilds the file from the values it
    // holds in memory.
    EXPECT_EQ(store->Flush(Soon()), "");
    EXPECT_EQ(ErrorCount(log), 1) << ::testing::PrintToString(log.Texts());
    EXPECT_TRUE(fs::exists(fs::path(SettingsFile(folder)) += ".corrupt"));
    EXPECT_EQ(IntegrityOf(SettingsFile(folder)), "ok");

    // A further write shows that the store carries on with the rebuilt file.
    store->SetInt("tq_audio", 0);
    store.reset();
    store = OpenSettings(folder.Path());
    // The 40 original values plus tq_music and tq_audio, written during and after the recovery,
    // make 42.
    EXPECT_EQ(store->List().size(), 42u);
    EXPECT_EQ(store->GetString("key39", ""), std::string(200, 'a' + 39 % 26));
    EXPECT_EQ(store->GetInt("tq_music", 1), 0);
    EXPECT_EQ(store->GetInt("tq_audio", 1), 0);
    EXPECT_EQ(ErrorCount(log), 1);
}

TEST(SqliteSettings, ARowOfTheWrongShapeReadsAsAbsentButIsKnownUntilTheKeyIsWritten) {
    TempFolder folder;
    OpenSettings(folder.Path());  // makes the file and its table
    // Each row contradicts its kind: a blob marked as text, a word marked as int, and 4294967296,
    // which is 2 to the power of 32 and does not fit a 32-bit int.
    ASSERT_EQ(ExecOn(SettingsFile(folder), "INSERT INTO prefs VALUES('bytes', 'text', X'7B7D'), "
                                           "('word', 'int', 'ten'), ('huge', 'int', 4294967296)"),
              "");
    Log::Capture log;
    auto store = OpenSettings(folder.Path());
    struct Case {
        const char* key;
        const char* stored;
    } cases[] = {{"bytes", "{}"}, {"word", "ten"}, {"huge", "4294967296"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Both getters fall back to their defaults while HasKey stays true, so a caller can tell
        // an unreadable row from a free key.
        EXPECT_EQ(store->GetString(c.key, "absent"), "absent");
        EXPECT_EQ(store->GetInt(c.key, -1), -1);
        EXPECT_TRUE(store->HasKey(c.key)) << "a copy kept aside must not land on it";
        EXPECT_EQ(store->UnreadableValue(c.key), std::optional<std::string>(c.stored));
    }
    // One error for each bad row, however often the row is read.
    EXPECT_EQ(ErrorCount(log), 3);
    store->SetString("bytes", "text now");
    // The new value replaces the unreadable one at once, before anything is flushed.
    EXPECT_EQ(store->UnreadableValue("bytes"), std::nullopt);
    // The first store stays open, so only the flush makes sure that a second store on the folder
    // finds the new text.
    ASSERT_EQ(store->Flush(std::chrono::steady_clock::now() + std::chrono::seconds(5)), "");
    EXPECT_EQ(OpenSettings(folder.Path())->GetString("bytes", ""), "text now");
}

// --- Reading the file for the command line --------------------------------------------------------------

TEST(SettingsFileRead, ListsWhatIsStoredAndSaysWhyItCannot) {
    TempFolder folder;
    // A folder that does not exist counts as empty settings and not as an error.
    EXPECT_TRUE(ReadSettingsFile(folder.Path() / "fresh").entries.empty());
    EXPECT_EQ(ReadSettingsFile(folder.Path() / "fresh").error, "");
    EXPECT_FALSE(fs::exists(folder.Path() / "fresh")) << "reading made the folder";

    OpenSettings(folder.Path())->SetString("tq_difficulty", "NORMAL");
    ASSERT_EQ(ExecOn(SettingsFile(folder), "INSERT INTO prefs VALUES('broken', 'int', 'ten')"), "");
    SettingsFileContents contents = ReadSettingsFile(folder.Path());
    EXPECT_EQ(contents.error, "");
    // This must stop the test on a wrong size, since the first entry is read next. The bad row
    // does not set the error text either.
    ASSERT_EQ(contents.entries.size(), 1u) << "the row of the wrong shape is left out";
    EXPECT_EQ(contents.entries[0].key, "tq_difficulty");
    EXPECT_EQ(contents.entries[0].value, "NORMAL");

    WriteBytes(folder.Path() / "file", "x");
    EXPECT_NE(ReadSettingsFile(folder.Path() / "file").error.find("is not a folder"), std::string::npos);

    MakeStoredFile(folder);
    // Page 2 is the root of the table, so the rows themselves can no longer be read.
    DamagePage(SettingsFile(folder), 2);
    // Taken after the damage is done, for comparison with the file once it has been read. Unlike
    // OpenSettings, the reader must neither repair a damaged file nor move it aside.
    const std::string damaged = ReadBytes(SettingsFile(folder));
    contents = ReadSettingsFile(folder.Path());
    EXPECT_NE(contents.error.find("is damaged"), std::string::npos) << contents.error;
    EXPECT_EQ(ReadBytes(SettingsFile(folder)), damaged) << "reading changed the damaged file";
    EXPECT_FALSE(fs::exists(fs::path(SettingsFile(folder)) += ".corrupt"));
}

TEST(SettingsChoice, GameCodeReachesTheChosenStore) {
    auto store = MakeMemorySettings();
    // UseSettings gets a plain pointer, so the test still owns the store and must keep it alive
    // while it is chosen.
    UseSettings(store.get());
    Settings().SetInt("tq_audio", 0);
    EXPECT_EQ(store->GetInt("tq_audio", 1), 0);
    // The choice is withdrawn before the store is destroyed; otherwise a later use of Settings()
    // could reach freed memory.
    UseSettings(nullptr);
}

}  // namespace
