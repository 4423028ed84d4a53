// The settings store: values cached in memory, written through to SQLite in WAL mode.
//
// [SECTION] The store in memory
// [SECTION] SQLite handles and statements
// [SECTION] The store on disk: opening, moving a broken file aside, writing
// [SECTION] The chosen store
#include "platform/settings.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cassert>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/log.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] The store in memory ------------------------------------------------------------------

/// One cached value: an integer or a text.
struct Value {
    bool isText = false;
    int number = 0;
    std::string text;
};

/// Keeps every value in a sorted map; the disk store adds its write-through in Stored().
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

    bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }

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

    std::map<std::string, Value, std::less<>> values_;

private:
    void Put(std::string_view key, Value value) {
        auto it = values_.find(key);
        if (it == values_.end()) {
            it = values_.emplace(std::string(key), std::move(value)).first;
        } else {
            it->second = std::move(value);
        }
        Stored(it->first, it->second);
    }
};

// [SECTION] SQLite handles and statements ---------------------------------------------------------

constexpr const char* kFileName = "settings.db";
// Long enough for another game process to finish its own short write (or its first open, which
// sets the file up) on a machine that is very busy; a write that waits this long is rare.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kRetryMs = 10;

bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY, "
    "kind TEXT NOT NULL CHECK (kind IN ('int','text')), "
    "value NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kSelectAll = "SELECT key, kind, value FROM prefs";

struct DbClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

/// Whether an error code says the file holds no usable database (as opposed to being unreachable).
bool IsBroken(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

/// Steps a statement that returns no rows we need; gives the first error code, or SQLITE_OK.
int Run(sqlite3_stmt* stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    int resetRc = sqlite3_reset(stmt);
    return rc == SQLITE_DONE ? resetRc : rc;
}

/// Prepares a statement that lives as long as the connection.
int Prepare(sqlite3* db, const char* sql, Stmt& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    out.reset(stmt);
    return rc;
}

/// Runs a one-off statement and hands back the text of its first row's first column.
int QueryText(sqlite3* db, const char* sql, std::string* firstColumn) {
    Stmt stmt;
    int rc = Prepare(db, sql, stmt);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW && firstColumn) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        *firstColumn = text ? text : "";
    }
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = sqlite3_reset(stmt.get());
    return rc;
}

/// A column of the current row as text (empty for NULL).
std::string_view ColumnText(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    if (!text) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(row, column))};
}

/// A file: URI for a path, so that a database can be opened with URI parameters.
std::string FileUri(const fs::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : fs::absolute(path).string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    return uri;
}

/// A multi-line message made fit for one log line.
std::string OneLine(std::string text) {
    constexpr std::size_t kMaxLength = 160;
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.size() > kMaxLength) text = text.substr(0, kMaxLength) + "...";
    return text;
}

/// The path with a suffix added to its file name.
fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
}

// [SECTION] The store on disk: opening, moving a broken file aside, writing ----------------------

/// The cache written through to settings.db; on a failed write the value stays in memory and is
/// written again with the next write.
class SqliteSettings final : public MemorySettings {
public:
    explicit SqliteSettings(fs::path file) : file_(std::move(file)) {}

    ~SqliteSettings() override {
        if (db_ && !unsaved_.empty()) FlushUnsaved();
    }

    /// Opens (or creates) the file; falls back to memory with a logged error when it cannot.
    void Open() {
        // Setting a fresh file up (its journal mode above all) takes a lock that SQLite does not
        // always wait for; another game process opening the same folder at that moment answers
        // busy, so the open is tried again for as long as a write would wait.
        Outcome outcome = Connect();
        for (int waited = 0; !outcome.ok && IsBusy(outcome.rc) && waited < kBusyTimeoutMs; waited += kRetryMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
            outcome = Connect();
        }
        if (outcome.broken) {
            outcome = MoveAsideAndReconnect(outcome.reason);
        }
        if (!outcome.ok) {
            Log::Error("settings: cannot write " + std::string(kFileName) + " (" + outcome.reason +
                       "); settings are kept in memory only");
            if (!outcome.broken) LoadReadOnly();
        }
    }

protected:
    void Stored(const std::string& key, const Value& value) override {
        if (!db_) return;
        int rc;
        if (unsaved_.empty()) {
            rc = Upsert(key, value);
        } else {
            unsaved_.insert(key);
            rc = FlushUnsaved();
        }
        if (rc == SQLITE_OK) return;
        unsaved_.insert(key);
        ReportWriteFailure(rc);
    }

private:
    /// How an attempt to open the file went.
    struct Outcome {
        bool ok = false;
        bool broken = false;  ///< the file is not a usable store and may be moved aside
        std::string reason;
        int rc = SQLITE_OK;
    };

    static Outcome Failed(sqlite3* db, int rc, bool broken) {
        std::string reason = db && sqlite3_errcode(db) == rc ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        return {false, broken, std::move(reason), rc};
    }

    /// Opens the connection, sets it up, checks the file and loads every value into the cache.
    Outcome Connect() {
        Close();
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(file_.string().c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        Db db(raw);
        if (rc != SQLITE_OK) return Failed(db.get(), rc, false);
        sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

        std::string text;
        if ((rc = QueryText(db.get(), "PRAGMA journal_mode=WAL", &text)) != SQLITE_OK) {
            return Failed(db.get(), rc, IsBroken(rc));
        }
        if (text != "wal") {
            Log::Warning("settings: " + std::string(kFileName) + " runs in journal mode " + text);
        }
        if ((rc = QueryText(db.get(), "PRAGMA synchronous=NORMAL", nullptr)) != SQLITE_OK) {
            return Failed(db.get(), rc, IsBroken(rc));
        }
        if ((rc = QueryText(db.get(), "PRAGMA quick_check", &text)) != SQLITE_OK) {
            return Failed(db.get(), rc, IsBroken(rc));
        }
        if (text != "ok") return {false, true, "integrity check: " + OneLine(text)};
        if ((rc = QueryText(db.get(), kCreateTable, nullptr)) != SQLITE_OK) {
            return Failed(db.get(), rc, IsBroken(rc));
        }

        // A prepare that fails here means a table of another shape: not a store of ours.
        Stmt upsert, begin, commit, rollback;
        if ((rc = Prepare(db.get(), kUpsert, upsert)) != SQLITE_OK ||
            (rc = Prepare(db.get(), "BEGIN IMMEDIATE", begin)) != SQLITE_OK ||
            (rc = Prepare(db.get(), "COMMIT", commit)) != SQLITE_OK ||
            (rc = Prepare(db.get(), "ROLLBACK", rollback)) != SQLITE_OK) {
            return Failed(db.get(), rc, IsBroken(rc) || (rc & 0xff) == SQLITE_ERROR);
        }
        if ((rc = Load(db.get())) != SQLITE_OK) return Failed(db.get(), rc, IsBroken(rc));

        db_ = std::move(db);
        upsert_ = std::move(upsert);
        begin_ = std::move(begin);
        commit_ = std::move(commit);
        rollback_ = std::move(rollback);
        return {true, false, {}};
    }

    void Close() {
        upsert_.reset();
        begin_.reset();
        commit_.reset();
        rollback_.reset();
        db_.reset();
    }

    /// Replaces the cache with the rows of the file; a row of the wrong shape reads as absent.
    int Load(sqlite3* db) {
        Stmt select;
        int rc = Prepare(db, kSelectAll, select);
        if (rc != SQLITE_OK) return rc;
        std::map<std::string, Value, std::less<>> loaded;
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            sqlite3_stmt* row = select.get();
            if (sqlite3_column_type(row, 0) == SQLITE_NULL) continue;  // a rowid table lets a NULL key in
            std::string key(ColumnText(row, 0));
            std::string_view kind = ColumnText(row, 1);
            int type = sqlite3_column_type(row, 2);
            if (kind == "int" && type == SQLITE_INTEGER) {
                sqlite3_int64 number = sqlite3_column_int64(row, 2);
                if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
                    loaded[key] = Value{false, static_cast<int>(number), {}};
                    continue;
                }
            } else if (kind == "text" && type == SQLITE_TEXT) {
                loaded[key] = Value{true, 0, std::string(ColumnText(row, 2))};
                continue;
            }
            Log::Error("settings: the value under \"" + OneLine(key) + "\" in " + kFileName +
                       " is not a valid " + OneLine(std::string(kind)) + "; it reads as absent");
        }
        if (rc != SQLITE_DONE) return rc;
        values_ = std::move(loaded);
        return SQLITE_OK;
    }

    /// Keeps a broken file under a .corrupt name, drops its logs and starts a fresh one.
    Outcome MoveAsideAndReconnect(const std::string& reason) {
        Close();
        fs::path target = WithSuffix(file_, ".corrupt");
        std::error_code ec;
        for (int n = 2; fs::exists(target, ec) && n < 100; ++n) {
            target = WithSuffix(file_, ".corrupt." + std::to_string(n));
        }
        fs::rename(file_, target, ec);
        if (ec) return {false, true, reason + "; cannot move it aside: " + ec.message()};
        // Logs of the broken file must not be replayed into the fresh one.
        fs::remove(WithSuffix(file_, "-wal"), ec);
        fs::remove(WithSuffix(file_, "-journal"), ec);
        fs::remove(WithSuffix(file_, "-shm"), ec);
        Log::Error("settings: " + std::string(kFileName) + " is not a usable database (" + reason +
                   "); moved it aside to " + target.filename().string() + " and started afresh");
        Outcome outcome = Connect();
        outcome.broken = false;  // never move a second file aside in one open
        return outcome;
    }

    /// Reads what the file holds when it can be read but not written.
    void LoadReadOnly() {
        std::error_code ec;
        if (!fs::is_regular_file(file_, ec)) return;
        const std::string names[] = {file_.string(), FileUri(file_) + "?immutable=1"};
        const int flags[] = {SQLITE_OPEN_READONLY, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI};
        for (int i = 0; i < 2; ++i) {
            sqlite3* raw = nullptr;
            int rc = sqlite3_open_v2(names[i].c_str(), &raw, flags[i] | SQLITE_OPEN_NOMUTEX, nullptr);
            Db db(raw);
            if (rc == SQLITE_OK) {
                sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
                if (Load(db.get()) == SQLITE_OK) return;
            }
        }
    }

    /// Writes one value in its own transaction; SQLITE_OK when it is committed.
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
        int rc = Run(stmt);
        sqlite3_clear_bindings(stmt);
        return rc;
    }

    /// Writes every value that did not reach the file yet, in one transaction.
    int FlushUnsaved() {
        int rc = Run(begin_.get());
        for (auto it = unsaved_.begin(); rc == SQLITE_OK && it != unsaved_.end(); ++it) {
            auto value = values_.find(*it);
            if (value != values_.end()) rc = Upsert(value->first, value->second);
        }
        if (rc == SQLITE_OK) rc = Run(commit_.get());
        if (rc != SQLITE_OK) {
            if (!sqlite3_get_autocommit(db_.get())) Run(rollback_.get());
            return rc;
        }
        unsaved_.clear();
        return SQLITE_OK;
    }

    /// Logs a failed write once for each kind of failure, so a full disk does not flood the log.
    void ReportWriteFailure(int rc) {
        if (!reportedFailures_.insert(rc & 0xff).second) return;
        Log::Error("settings: cannot write " + std::string(kFileName) + " (" + sqlite3_errstr(rc) +
                   "); values are kept in memory and written again later");
    }

    fs::path file_;
    Db db_;  // declared before the statements, so they are finalized first
    Stmt upsert_, begin_, commit_, rollback_;
    std::set<std::string, std::less<>> unsaved_;
    std::set<int> reportedFailures_;
};

// [SECTION] The chosen store ----------------------------------------------------------------------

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

void UseSettings(SettingsStore* store) {
    gSettings = store;
}
