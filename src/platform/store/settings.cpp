// The settings store: values served from memory, written to SQLite (WAL) by a background writer.
//
// [SECTION] The store in memory
// [SECTION] Rows of the file
// [SECTION] The file, as the writer's thread sees it
// [SECTION] The store on disk
// [SECTION] Reading the file for the command line
// [SECTION] The chosen store
#include "platform/store/settings.h"

#include <cassert>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "platform/base/log.h"
#include "platform/store/sqlite_file.h"
#include "platform/store/store_writer.h"

namespace fs = std::filesystem;
using namespace SqliteFile;

namespace {

// [SECTION] The store in memory ------------------------------------------------------------------

/// One cached value: an integer or a text.
struct Value {
    bool isText = false;
    int number = 0;
    std::string text;
};

using Values = std::map<std::string, Value, std::less<>>;
/// Rows that read as neither kind, by key: the stored value's text form.
using Unreadable = std::map<std::string, std::string, std::less<>>;

/// Keeps every value in a sorted map; the disk store adds its writes in Stored().
class MemorySettings : public SettingsStore {
public:
    int GetInt(std::string_view key, int defaultValue) const override {
        auto it = values_.find(key);
        return it != values_.end() && !it->second.isText ? it->second.number : defaultValue;
    }

    std::string GetString(std::string_view key, std::string_view defaultValue) const override {
        auto it = values_.find(key);
        return it != values_.end() && it->second.isText ? it->second.text : std::string(defaultValue);
    }

    void SetInt(std::string_view key, int value) override { Put(key, Value{false, value, {}}); }

    void SetString(std::string_view key, std::string_view value) override {
        Put(key, Value{true, 0, std::string(value)});
    }

    bool HasKey(std::string_view key) const override {
        return values_.find(key) != values_.end() || unreadable_.find(key) != unreadable_.end();
    }

    std::optional<std::string> UnreadableValue(std::string_view key) const override {
        auto it = unreadable_.find(key);
        if (it == unreadable_.end()) return std::nullopt;
        return it->second;
    }

    std::vector<Entry> List() const override {
        std::vector<Entry> entries;
        entries.reserve(values_.size());
        for (const auto& [key, value] : values_) {
            entries.push_back({key, value.isText, value.isText ? value.text : std::to_string(value.number)});
        }
        return entries;
    }

protected:
    /// Called after every change of the cache with the key and its new value.
    virtual void Stored(const std::string& /*key*/, const Value& /*value*/) {}

    Values values_;
    Unreadable unreadable_;

private:
    void Put(std::string_view key, Value value) {
        if (auto gone = unreadable_.find(key); gone != unreadable_.end()) unreadable_.erase(gone);
        auto it = values_.find(key);
        if (it == values_.end()) {
            it = values_.emplace(std::string(key), std::move(value)).first;
        } else {
            it->second = std::move(value);
        }
        Stored(it->first, it->second);
    }
};

// [SECTION] Rows of the file ----------------------------------------------------------------------

constexpr const char* kFileName = "settings.db";
// Long enough for another game process to finish setting a fresh file up on a very busy machine.
constexpr auto kOpenBusyWait = std::chrono::milliseconds(5000);
// A write that finds the file locked leaves the retrying to the writer, which never holds a frame.
constexpr int kWriteBusyTimeoutMs = 10;
// At exit, how long the writes wait for another program to let go of the file.
constexpr auto kExitWait = std::chrono::seconds(30);

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY, "
    "kind TEXT NOT NULL CHECK (kind IN ('int','text')), "
    "value NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kSelectAll = "SELECT key, kind, value FROM prefs";

/// Reads every row into out; a row of the wrong shape is left out, with a line in invalid and,
/// when unreadable is given, its value's text form there.
int LoadRows(sqlite3* db, Values& out, std::vector<std::string>& invalid, Unreadable* unreadable = nullptr) {
    Stmt select;
    int rc = Prepare(db, kSelectAll, select);
    if (rc != SQLITE_OK) return rc;
    Values loaded;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.get();
        if (sqlite3_column_type(row, 0) == SQLITE_NULL) continue;  // a rowid table lets a NULL key in
        std::string key(ColumnText(row, 0));
        std::string kind(ColumnText(row, 1));
        const int type = sqlite3_column_type(row, 2);
        if (kind == "int" && type == SQLITE_INTEGER) {
            const sqlite3_int64 number = sqlite3_column_int64(row, 2);
            if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
                loaded[key] = Value{false, static_cast<int>(number), {}};
                continue;
            }
        } else if (kind == "text" && type == SQLITE_TEXT) {
            loaded[key] = Value{true, 0, std::string(ColumnText(row, 2))};
            continue;
        }
        invalid.push_back("settings: the value under \"" + OneLine(key) + "\" in " + kFileName +
                          " is not a valid " + OneLine(kind) + "; it reads as absent");
        if (unreadable) (*unreadable)[key] = std::string(ColumnText(row, 2));
    }
    if (rc != SQLITE_DONE) return rc;
    out = std::move(loaded);
    return SQLITE_OK;
}

/// Whether the file has a prefs table at all (an empty file has none until a store makes it).
bool HasPrefsTable(sqlite3* db) {
    std::string name;
    return QueryText(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", &name) ==
               SQLITE_OK &&
           name == "prefs";
}

// [SECTION] The file, as the writer's thread sees it -----------------------------------------------

/// The connection and what the file should hold. Set up by the open on the game thread, then used
/// only by the writer's thread.
class SettingsFile {
public:
    explicit SettingsFile(fs::path file) : file_(std::move(file)) {}

    const fs::path& Path() const { return file_; }

    /// Sets up a fresh connection: the table, the kept statement and, when into is given, every
    /// row read into it. A table of another shape means the file is not a store of ours.
    int SetUp(sqlite3* db, Values* into, std::vector<std::string>* invalid, Unreadable* unreadable = nullptr) {
        upsert_.reset();
        if (invalid) invalid->clear();  // a try before this one may have read another file
        int rc = QueryText(db, kCreateTable, nullptr);
        if (rc != SQLITE_OK) return rc;
        rc = Prepare(db, kUpsert, upsert_);
        if (rc != SQLITE_OK) return IsBroken(rc) || (rc & 0xff) == SQLITE_ERROR ? SQLITE_NOTADB : rc;
        if (into) {
            rc = LoadRows(db, *into, *invalid, unreadable);
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }

    /// Takes the opened connection over; known is what the file holds.
    void Adopt(Db db, const Values& known) {
        db_ = std::move(db);
        known_ = known;
        sqlite3_busy_timeout(db_.get(), kWriteBusyTimeoutMs);
    }

    /// Drops the kept statement with the connection it belongs to.
    void Abandon() { upsert_.reset(); }

    /// Writes one value in its own transaction, as a job of the writer.
    StoreWriter::Result Write(const std::string& key, const Value& value, StoreWriter& writer) {
        known_[key] = value;
        if (!db_) return Reconnect(writer, {});
        const int rc = Upsert(key, value);
        if (rc == SQLITE_OK) return {};
        if (IsBusy(rc)) return {StoreWriter::Outcome::Busy, Message(db_.get(), rc)};
        if (IsBroken(rc)) return Reconnect(writer, Message(db_.get(), rc));
        const std::string reason = Message(db_.get(), rc);
        if (reported_.insert(rc & 0xff).second) {
            writer.Note("settings: cannot write " + std::string(kFileName) + " (" + reason +
                        "); values are kept in memory and written again later");
        }
        return {StoreWriter::Outcome::Failed, reason};
    }

private:
    int Upsert(const std::string& key, const Value& value) {
        sqlite3_stmt* stmt = upsert_.get();
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value.isText) {
            sqlite3_bind_text(stmt, 2, "text", 4, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 3, value.text.data(), static_cast<int>(value.text.size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_text(stmt, 2, "int", 3, SQLITE_STATIC);
            sqlite3_bind_int(stmt, 3, value.number);
        }
        const int rc = Run(stmt);
        sqlite3_clear_bindings(stmt);
        return rc;
    }

    /// The file went bad under a running game (damaged is why), or a former try left no
    /// connection: keep the bad file aside, start a fresh one and write everything known into it.
    StoreWriter::Result Reconnect(StoreWriter& writer, const std::string& damaged) {
        upsert_.reset();
        db_.reset();
        std::string kept;
        Opened opened;
        if (auto result = StartAfresh(
                writer, "settings", file_, damaged, [this](sqlite3* db) { return SetUp(db, nullptr, nullptr); },
                opened, kept);
            result.outcome != StoreWriter::Outcome::Done) {
            upsert_.reset();
            return result;
        }
        db_ = std::move(opened.db);
        sqlite3_busy_timeout(db_.get(), kWriteBusyTimeoutMs);
        int rc = QueryText(db_.get(), "BEGIN IMMEDIATE", nullptr);
        for (auto it = known_.begin(); rc == SQLITE_OK && it != known_.end(); ++it) rc = Upsert(it->first, it->second);
        if (rc == SQLITE_OK) rc = QueryText(db_.get(), "COMMIT", nullptr);
        if (rc != SQLITE_OK) {
            const std::string reason = Message(db_.get(), rc);
            if (!sqlite3_get_autocommit(db_.get())) QueryText(db_.get(), "ROLLBACK", nullptr);
            return {IsBusy(rc) ? StoreWriter::Outcome::Busy : StoreWriter::Outcome::Failed, reason};
        }
        if (!kept.empty()) {
            writer.Note("settings: " + std::string(kFileName) + " is damaged (" + damaged + "); moved it aside to " +
                        kept + " and started afresh with the values in memory");
        }
        return {};
    }

    fs::path file_;
    Db db_;  // declared before the statement, which is thus finalized before the connection closes
    Stmt upsert_;
    Values known_;
    std::set<int> reported_;  // kinds of failure already noted, so that a full disk does not flood the log
};

// [SECTION] The store on disk -----------------------------------------------------------------------

/// The cache, with every change handed to the writer.
class SqliteSettings final : public MemorySettings {
public:
    explicit SqliteSettings(fs::path file) : file_(std::move(file)) {}

    ~SqliteSettings() override {
        if (!writer_ || !writesSinceFlush_) return;
        if (std::string left = Flush(std::chrono::steady_clock::now() + kExitWait); !left.empty()) {
            Log::Error("settings: " + left);
        }
    }

    /// Opens (or creates) the file; falls back to memory with a logged error when it cannot.
    void Open() {
        std::vector<std::string> invalid;
        Values loaded;
        Unreadable unreadable;
        Opened opened = OpenForWriting(
            file_.Path(), [&](sqlite3* db) { return file_.SetUp(db, &loaded, &invalid, &unreadable); },
            kOpenBusyWait);
        if (!opened.movedTo.empty()) {
            Log::Error("settings: " + std::string(kFileName) + " is not a usable database (" + opened.reason +
                       "); moved it aside to " + opened.movedTo.filename().string() + " and started afresh");
        }
        for (const std::string& line : invalid) Log::Error(line);
        if (!opened.Ok()) {
            file_.Abandon();
            std::error_code ec;
            problem_ = fs::is_directory(file_.Path(), ec) ? "a folder is in its place" : opened.reason;
            Log::Error("settings: cannot write " + std::string(kFileName) + " (" + problem_ +
                       "); settings are kept in memory only");
            if (!opened.broken) LoadReadOnly();
            return;
        }
        values_ = std::move(loaded);
        unreadable_ = std::move(unreadable);
        file_.Adopt(std::move(opened.db), values_);
        writer_ = std::make_unique<StoreWriter>();
    }

    std::string WriteProblem() const override { return problem_; }

    std::string Flush(std::chrono::steady_clock::time_point deadline) override {
        if (!writer_) {
            // A file that could not be opened for writing (a folder in its place, a folder that
            // cannot be written): what was stored lived in memory only, and the run says so.
            if (lost_.empty()) return {};
            StoreWriter::Unwritten lost;
            lost.names.assign(lost_.begin(), lost_.end());
            return "could not write " + Count(lost_.size()) + " to " + std::string(kFileName) + " (" + problem_ +
                   "): " + lost.Names();
        }
        writesSinceFlush_ = false;
        StoreWriter::Unwritten unwritten =
            writer_->Flush(deadline, [](const std::string& reason, std::size_t left) {
                Log::Info("settings: waiting for " + std::string(kFileName) + " (" + reason + ") to write " +
                          Count(left));
            });
        LogNotes();
        if (unwritten.Empty()) return {};
        return "could not write " + Count(unwritten.names.size()) + " to " + std::string(kFileName) + " (" +
               unwritten.reason + "): " + unwritten.Names();
    }

    void Pump() override { LogNotes(); }

protected:
    void Stored(const std::string& key, const Value& value) override {
        if (!writer_) {
            lost_.insert(key);
            return;
        }
        writesSinceFlush_ = true;
        writer_->Post(key, [this, key, value] { return file_.Write(key, value, *writer_); });
    }

private:
    static std::string Count(std::size_t values) {
        return std::to_string(values) + (values == 1 ? " value" : " values");
    }

    void LogNotes() {
        if (!writer_) return;
        for (const std::string& line : writer_->TakeNotes()) Log::Error(line);
    }

    /// Reads what the file holds when it can be read but not written.
    void LoadReadOnly() {
        Opened opened = OpenForReading(file_.Path());
        if (!opened.Ok()) return;
        std::vector<std::string> invalid;
        LoadRows(opened.db.get(), values_, invalid, &unreadable_);
    }

    SettingsFile file_;
    std::string problem_;
    std::set<std::string> lost_;  // keys stored while there was no file to write them to
    bool writesSinceFlush_ = false;
    std::unique_ptr<StoreWriter> writer_;  // last: its thread stops before the file goes
};

}  // namespace

// [SECTION] Reading the file for the command line ----------------------------------------------------

SettingsFileContents ReadSettingsFile(const fs::path& dataDir) {
    SettingsFileContents contents;
    std::error_code ec;
    if (fs::exists(dataDir, ec) && !fs::is_directory(dataDir, ec)) {
        contents.error = dataDir.string() + " is not a folder";
        return contents;
    }
    const fs::path file = dataDir / kFileName;
    if (!fs::exists(file, ec)) return contents;
    Opened opened = OpenForReading(file);
    Values values;
    std::vector<std::string> invalid;
    int rc = opened.rc;
    if (opened.Ok()) {
        rc = HasPrefsTable(opened.db.get()) ? LoadRows(opened.db.get(), values, invalid) : SQLITE_OK;
        if (rc != SQLITE_OK) opened.reason = Message(opened.db.get(), rc);
        if ((rc & 0xff) == SQLITE_ERROR) rc = SQLITE_NOTADB;  // a prefs table of another shape
    }
    if (IsBroken(rc) || opened.broken) {
        contents.error = file.string() + " is damaged (" + opened.reason + "); the next game keeps it aside";
        return contents;
    }
    if (rc != SQLITE_OK) {
        contents.error = "cannot read " + file.string() + ": " + opened.reason;
        return contents;
    }
    for (const auto& [key, value] : values) {
        contents.entries.push_back({key, value.isText, value.isText ? value.text : std::to_string(value.number)});
    }
    return contents;
}

// [SECTION] The chosen store ----------------------------------------------------------------------

namespace {
SettingsStore* gSettings = nullptr;
}  // namespace

std::unique_ptr<SettingsStore> OpenSettings(const fs::path& dataDir) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    auto store = std::make_unique<SqliteSettings>(dataDir / kFileName);
    store->Open();
    return store;
}

std::unique_ptr<SettingsStore> MakeMemorySettings() {
    return std::make_unique<MemorySettings>();
}

SettingsStore& Settings() {
    assert(gSettings && "UseSettings must choose a store first");
    if (!gSettings) {
        static MemorySettings fallback;
        return fallback;
    }
    return *gSettings;
}

SettingsStore* UseSettings(SettingsStore* store) {
    return std::exchange(gSettings, store);
}
