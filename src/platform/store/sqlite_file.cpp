/*
 * Opens SQLite files with a check before use, and moves a damaged one out of the way so that a
 * fresh one can take its place. OpenForWriting goes through ConnectWaiting to Connect, which
 * prepares the connection and hands it to the store's setUp; the outcome travels back in Opened.
 * The result code steers what follows: busy leads to another try, broken to MoveAside and a second
 * open. StartAfresh takes the same path for a store's writer and turns the outcome into a
 * StoreWriter::Result.
 */
#include "platform/store/sqlite_file.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/store/store_writer.h"

namespace fs = std::filesystem;

namespace SqliteFile {

namespace {

// How long one statement of an open waits for a lock before the whole open is tried again.
constexpr int kOpenBusyTimeoutMs = 100;
constexpr auto kOpenRetryPause = std::chrono::milliseconds(10);

Opened Failed(sqlite3* db, int rc, bool broken) {
    return {nullptr, rc, broken, Message(db, rc), {}};
}

/// One try at opening the file for writing.
Opened Connect(const fs::path& file, const SetUp& setUp) {
    sqlite3* raw = nullptr;
    // SQLite may hand back a handle even when the open fails, so raw goes into Db before rc is
    // looked at. NOMUTEX means that one thread at a time may use the connection.
    int rc = sqlite3_open_v2(file.string().c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) return Failed(db.get(), rc, IsBroken(rc));
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kOpenBusyTimeoutMs);

    std::string text;
    if ((rc = QueryText(db.get(), "PRAGMA journal_mode=WAL", &text)) != SQLITE_OK)
        return Failed(db.get(), rc, IsBroken(rc));
    if ((rc = QueryText(db.get(), "PRAGMA synchronous=NORMAL", nullptr)) != SQLITE_OK)
        return Failed(db.get(), rc, IsBroken(rc));
    // The statement succeeds on a damaged file too and then lists problems, of which QueryText
    // keeps the first; so the text must be compared as well as rc.
    if ((rc = QueryText(db.get(), "PRAGMA quick_check", &text)) != SQLITE_OK)
        return Failed(db.get(), rc, IsBroken(rc));
    if (text != "ok") return {nullptr, SQLITE_CORRUPT, true, "quick check: " + OneLine(text), {}};
    // Runs after the check, so that a store builds nothing on a damaged file. SQLITE_NOTADB from
    // here marks the file broken, and OpenForWriting then moves it aside.
    if ((rc = setUp(db.get())) != SQLITE_OK) return Failed(db.get(), rc, IsBroken(rc));
    return {std::move(db), SQLITE_OK, false, {}, {}};
}

/// Connect, tried again while the file is busy (another process may be setting it up).
Opened ConnectWaiting(const fs::path& file, const SetUp& setUp, std::chrono::milliseconds busyWait) {
    // The deadline is tested after a try, so a busyWait of 0 still gives one try.
    const auto giveUp = std::chrono::steady_clock::now() + busyWait;
    Opened opened = Connect(file, setUp);
    while (!opened.Ok() && IsBusy(opened.rc) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(kOpenRetryPause);
        opened = Connect(file, setUp);
    }
    return opened;
}

/// A file: URI for a path, so that a database can be opened with URI parameters.
std::string FileUri(const fs::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // Bytes are taken unsigned so that c >> 4 stays inside kHex: a space, 0x20, gives 2 and 0,
    // hence %20. Escaping keeps a ? or # in a folder name from ending the path.
    for (unsigned char c : fs::absolute(path).string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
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

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
}

}  // namespace

// Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xff is 5, SQLITE_BUSY.
bool IsBusy(int rc) {
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

bool IsBroken(int rc) {
    return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
}

// A setUp may return a code of its own choosing, such as SQLITE_NOTADB, that the connection never
// raised; its message would then describe something else.
std::string Message(sqlite3* db, int rc) {
    if (db && sqlite3_extended_errcode(db) == rc) return sqlite3_errmsg(db);
    return sqlite3_errstr(rc);
}

std::string OneLine(std::string text) {
    constexpr std::size_t kMaxLength = 160;
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    if (text.size() > kMaxLength) text = text.substr(0, kMaxLength) + "...";
    return text;
}

int Prepare(sqlite3* db, const char* sql, Stmt& out) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    out.reset(stmt);
    return rc;
}

int Run(sqlite3_stmt* stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    // Reset after an error too, so that the statement can be run again. It would repeat the step's
    // error, so its own code counts only after SQLITE_DONE.
    const int resetRc = sqlite3_reset(stmt);
    return rc == SQLITE_DONE ? resetRc : rc;
}

int QueryText(sqlite3* db, const char* sql, std::string* firstColumn) {
    Stmt stmt;
    int rc = Prepare(db, sql, stmt);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt.get());
    // Copied before the reset, which ends the life of the view. Without a row firstColumn keeps
    // what it held.
    if (rc == SQLITE_ROW && firstColumn) *firstColumn = std::string(ColumnText(stmt.get(), 0));
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = sqlite3_reset(stmt.get());
    return rc;
}

std::string_view ColumnText(sqlite3_stmt* row, int column) {
    // Must come before sqlite3_column_bytes: it may convert the value, and the count has to be
    // that of the converted text. The view lasts until the statement is stepped, reset or
    // finalized.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    if (!text) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(row, column))};
}

Opened OpenForWriting(const fs::path& file, const SetUp& setUp, std::chrono::milliseconds busyWait) {
    Opened opened = ConnectWaiting(file, setUp, busyWait);
    // The failed try has closed its connection by now, so the move below does not happen under an
    // open handle of ours.
    if (opened.Ok() || !opened.broken) return opened;

    std::string error;
    const fs::path kept = MoveAside(file, error);
    if (kept.empty()) {
        opened.reason += "; cannot move it aside: " + error;
        return opened;
    }
    Opened fresh = ConnectWaiting(file, setUp, busyWait);
    fresh.movedTo = kept;
    fresh.broken = false;  // never a second file moved aside in one open
    if (fresh.Ok()) fresh.reason = opened.reason;  // why the first file went
    return fresh;
}

Opened OpenForReading(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        return {nullptr, SQLITE_CANTOPEN, false, fs::exists(file, ec) ? "not a file" : "no such file", {}};
    }
    // A read-only folder cannot hold the shared-memory index a WAL reader makes; then the file is
    // read as it stands.
    const std::string names[] = {file.string(), FileUri(file) + "?immutable=1"};
    const int flags[] = {SQLITE_OPEN_READONLY, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI};
    Opened opened;
    for (int i = 0; i < 2; ++i) {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(names[i].c_str(), &raw, flags[i] | SQLITE_OPEN_NOMUTEX, nullptr);
        Db db(raw);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db.get(), 1);
            sqlite3_busy_timeout(db.get(), kOpenBusyTimeoutMs);
            std::string text;
            rc = QueryText(db.get(), "PRAGMA quick_check", &text);
            if (rc == SQLITE_OK && text != "ok") {
                return {nullptr, SQLITE_CORRUPT, true, "quick check: " + OneLine(text), {}};
            }
            if (rc == SQLITE_OK) return {std::move(db), SQLITE_OK, false, {}, {}};
        }
        opened = Failed(db.get(), rc, IsBroken(rc));
        if (opened.broken) return opened;
    }
    return opened;
}

// The leading :: picks the global function; without it this one would call itself.
fs::path FreeCorruptName(const fs::path& file) { return ::FreeCorruptName(file); }

fs::path MoveAside(const fs::path& file, std::string& error) {
    const fs::path target = ::KeepAside(file, error);
    if (target.empty()) return {};
    std::error_code ec;
    // SQLite finds a log by the database's name, so settings.db.corrupt.2 needs
    // settings.db.corrupt.2-wal to keep commits not yet checkpointed. If the rename fails, the
    // remove below still drops the log.
    if (fs::exists(WithSuffix(file, "-wal"), ec)) fs::rename(WithSuffix(file, "-wal"), WithSuffix(target, "-wal"), ec);
    fs::remove(WithSuffix(file, "-wal"), ec);
    fs::remove(WithSuffix(file, "-shm"), ec);
    fs::remove(WithSuffix(file, "-journal"), ec);
    return target;
}

StoreWriter::Result StartAfresh(StoreWriter& writer, std::string_view store, const fs::path& file,
                                const std::string& damaged, const SetUp& setUp, Opened& opened, std::string& kept) {
    kept.clear();
    if (!damaged.empty()) {
        std::string error;
        const fs::path target = MoveAside(file, error);
        if (target.empty()) {
            writer.Note(std::string(store) + ": " + file.filename().string() + " is damaged (" + damaged +
                        ") and cannot be moved aside: " + error);
            return {StoreWriter::Outcome::Failed, damaged};
        }
        kept = target.filename().string();
    }
    opened = OpenForWriting(file, setUp, std::chrono::milliseconds(0));
    if (opened.Ok()) return {};
    // For a job that returns this, Busy means the writer's short pauses and Failed the long ones.
    return {IsBusy(opened.rc) ? StoreWriter::Outcome::Busy : StoreWriter::Outcome::Failed, opened.reason};
}

}  // namespace SqliteFile
