// What the two SQLite stores (settings.db, games.db) share: handles, kinds of error, a checked open
// with retries, and keeping a damaged file aside under a name no other copy has.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/store/store_writer.h"

namespace SqliteFile {

struct DbClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

/// Whether another connection holds the lock the call needed.
bool IsBusy(int rc);
/// Whether the file holds no usable database (as opposed to being out of reach).
bool IsBroken(int rc);
/// The connection's message for rc when it has one, else SQLite's text for the code.
std::string Message(sqlite3* db, int rc);
/// A text made fit for one log line: no line breaks, at most 160 characters.
std::string OneLine(std::string text);

/// Prepares a statement that lives as long as the connection.
int Prepare(sqlite3* db, const char* sql, Stmt& out);
/// Steps a statement to its end and resets it; the first error code, or SQLITE_OK.
int Run(sqlite3_stmt* stmt);
/// Runs a one-off statement and hands back the text of its first row's first column.
int QueryText(sqlite3* db, const char* sql, std::string* firstColumn);
/// A column of the current row as text (empty for NULL).
std::string_view ColumnText(sqlite3_stmt* row, int column);

/// How an open went.
struct Opened {
    Db db;  ///< null when the open failed
    int rc = SQLITE_OK;
    bool broken = false;  ///< the file is no usable store
    std::string reason;
    std::filesystem::path movedTo;  ///< where a damaged file was kept, when one was
    bool Ok() const { return db != nullptr; }
};

/// Sets a fresh connection up for one store (tables, statements, the first read); SQLITE_OK or
/// the error code. A store whose tables have another shape answers SQLITE_NOTADB.
using SetUp = std::function<int(sqlite3* db)>;

/// Opens file read-write, creating it, in WAL mode; runs the quick check, then setUp. A busy file
/// is tried again for up to busyWait; a damaged one is moved aside (MoveAside) and a fresh file is
/// set up in its place, once.
Opened OpenForWriting(const std::filesystem::path& file, const SetUp& setUp, std::chrono::milliseconds busyWait);

/// Opens file only to read it (in a read-only folder too) and runs the quick check. A missing
/// file fails with SQLITE_CANTOPEN.
Opened OpenForReading(const std::filesystem::path& file);

/// The name the next damaged copy of file is kept under: file.corrupt, else file.corrupt.2, .3, ...
std::filesystem::path FreeCorruptName(const std::filesystem::path& file);

/// Keeps a damaged file under FreeCorruptName, with its write-ahead log; drops its shared-memory
/// index and journal, so that nothing of it is replayed into a fresh file. Where it went, or
/// empty with why in error.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::string& error);

/// For a store's writer, when its file went bad under a running game (damaged says why) or a
/// former try left no connection (damaged empty): keeps the bad file aside and sets a fresh one up
/// in `opened`, without waiting for a lock; `kept` names the copy kept aside, if any. A result
/// other than Done says why there is no fresh file; a file that cannot be moved aside is also
/// noted on the writer, under the store's name.
StoreWriter::Result StartAfresh(StoreWriter& writer, std::string_view store, const std::filesystem::path& file,
                                const std::string& damaged, const SetUp& setUp, Opened& opened, std::string& kept);

}  // namespace SqliteFile
