/*
 * Answers from memory and mirrors each change to an SQLite file through a StoreWriter. The
 * constructor posts the read of the file; Add and Remove change waiting_ under the mutex, then
 * post an insert or a delete; a sender takes Next, delivers it and calls Remove. The mutex guards
 * waiting_, submissions_ and ready_, while the connection and the row numbers belong to the posted
 * work and need no lock. Posting order matters: the read goes before the inserts, and a report's
 * insert before its delete, which needs the row number.
 */
#include "platform/games/games_outbox.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/base/log.h"
#include "platform/store/sqlite_file.h"

namespace fs = std::filesystem;
using namespace SqliteFile;

namespace {

constexpr auto kOpenWait = std::chrono::milliseconds(5000);
// The deadline the destructor gives to Flush; what is still unwritten by then is named in the log.
constexpr auto kExitWait = std::chrono::seconds(30);

// AUTOINCREMENT does not reuse a seq even after its row is deleted, so ordering by seq gives the
// order of insertion. The submission counts have their own table because a report's row goes once
// it is dealt with while its count stays. IF NOT EXISTS leaves an older reports table as it is,
// which is why AddReplayColumn follows.
constexpr const char* kSchema = R"sql(
    CREATE TABLE IF NOT EXISTS reports(
        seq INTEGER PRIMARY KEY AUTOINCREMENT,
        player TEXT NOT NULL,
        kind TEXT NOT NULL CHECK (kind IN ('score', 'progress')),
        id TEXT NOT NULL,
        score INTEGER NOT NULL,
        percent REAL NOT NULL,
        replay BLOB);
    CREATE TABLE IF NOT EXISTS submissions(
        player TEXT NOT NULL, board TEXT NOT NULL, count INTEGER NOT NULL, PRIMARY KEY (player, board));
)sql";

/// Runs one statement with its parameters bound by `bind`; SQLITE_OK or the error.
template <class Bind>
int Exec(sqlite3* db, const char* sql, Bind bind) {
    Stmt stmt;
    if (int rc = Prepare(db, sql, stmt); rc != SQLITE_OK) return rc;
    bind(stmt.get());
    return Run(stmt.get());
}

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so it need not outlive this call.
    sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

/// Whether the reports carry replays: an outbox.db written before they did has no such column.
int HasReplayColumn(sqlite3* db, bool& has) {
    Stmt stmt;
    if (int rc = Prepare(db, "SELECT 1 FROM pragma_table_info('reports') WHERE name = 'replay'", stmt);
        rc != SQLITE_OK)
        return rc;
    const int rc = sqlite3_step(stmt.get());
    has = rc == SQLITE_ROW;
    // A row means the column is there and SQLITE_DONE that it is not; both are proper answers and
    // become SQLITE_OK.
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

/// Gives an older outbox.db the column of the replays, keeping its reports.
int AddReplayColumn(sqlite3* db) {
    bool has = false;
    // Leaves early when the column exists too, since adding it twice is an error; rc is SQLITE_OK
    // then and the caller goes on.
    if (int rc = HasReplayColumn(db, has); rc != SQLITE_OK || has) return rc;
    // Rows already in the table get NULL here, which Read turns into an empty replay.
    return sqlite3_exec(db, "ALTER TABLE reports ADD COLUMN replay BLOB", nullptr, nullptr, nullptr);
}

}  // namespace

// The report part is filled in before the entry is shared and not changed afterwards, so both
// threads can read it without the lock. waiting_ and the posted work share ownership, so a removed
// entry lives until its delete has run.
struct GamesOutbox::Entry : OutboxReport {
    std::int64_t rowid = 0;  // the row in outbox.db; set and read on the writer's thread only
};

/// The connection to outbox.db, on the writer's thread.
class GamesOutbox::File {
public:
    explicit File(fs::path file) : file_(std::move(file)) {}

    /// Opens the file and reads it; the rows waiting, in order, and the submissions counted.
    StoreWriter::Result Open(std::vector<std::shared_ptr<Entry>>& rows,
                             std::map<std::pair<std::string, std::string>, int>& counts, StoreWriter& writer) {
        Opened opened = OpenForWriting(
            file_,
            [&](sqlite3* db) {
                // The order counts: the column can only be added to a table that exists, and the
                // read comes last so that it sees the finished layout.
                int rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
                if (rc == SQLITE_OK) rc = AddReplayColumn(db);
                if (rc == SQLITE_OK) rc = Read(db, rows, counts);
                return rc;
            },
            kOpenWait);
        if (!opened.movedTo.empty())
            writer.Note("Games outbox: " + file_.string() + " is not a usable database (" + opened.reason +
                        "); kept as " + opened.movedTo.filename().string() + ", a fresh one starts");
        if (!opened.Ok()) {
            writer.Note("Games outbox: cannot open " + file_.string() + " (" + opened.reason +
                        "); reports wait in memory only");
            // The same result as for success. db_ stays null, which makes each later Insert and
            // Delete return at once, so this run goes on from memory.
            return {};
        }
        db_ = std::move(opened.db);
        return {};
    }

    // Writes the report and, for a score, its submission count in one transaction, so the file
    // never holds one without the other.
    StoreWriter::Result Insert(Entry& entry, StoreWriter& writer) {
        if (!db_) return {};
        // IMMEDIATE takes the write lock at the start, so a file locked by another connection
        // shows up here and not halfway through.
        int rc = sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = Exec(db_.get(),
                      "INSERT INTO reports(player, kind, id, score, percent, replay) VALUES(?1, ?2, ?3, ?4, "
                      "?5, ?6)",
                      [&](sqlite3_stmt* s) {
                          BindText(s, 1, entry.player);
                          BindText(s, 2, entry.kind == OutboxReport::Kind::Score ? "score" : "progress");
                          BindText(s, 3, entry.id);
                          sqlite3_bind_int64(s, 4, entry.score);
                          sqlite3_bind_double(s, 5, entry.percent);
                          // An empty replay is stored as NULL, and Read leaves the string empty
                          // for NULL, so the two agree.
                          if (entry.replay.empty())
                              sqlite3_bind_null(s, 6);
                          else
                              sqlite3_bind_blob(s, 6, entry.replay.data(),
                                                static_cast<int>(entry.replay.size()), SQLITE_TRANSIENT);
                      });
        // Must be taken before the next statement: the value belongs to the connection, and a new
        // submissions row would replace it with its own number.
        const std::int64_t rowid = sqlite3_last_insert_rowid(db_.get());
        // A player's first score on a board stores 1; the next finds that row and makes it 2.
        // Progress reports are not counted.
        if (rc == SQLITE_OK && entry.kind == OutboxReport::Kind::Score)
            rc = Exec(db_.get(), R"sql(
                INSERT INTO submissions(player, board, count) VALUES(?1, ?2, 1)
                ON CONFLICT(player, board) DO UPDATE SET count = count + 1)sql",
                      [&](sqlite3_stmt* s) {
                          BindText(s, 1, entry.player);
                          BindText(s, 2, entry.id);
                      });
        if (rc == SQLITE_OK) rc = sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return Failed(rc, writer);
        // Set only after the commit, so a rowid other than 0 means that the row is in the file.
        entry.rowid = rowid;
        return {};
    }

    // One statement commits by itself, so no transaction is opened. The submission count is left
    // alone, as it counts scores made, not scores waiting.
    StoreWriter::Result Delete(const Entry& entry, StoreWriter& writer) {
        // A report whose insert never reached the file has no row to take out.
        if (!db_ || entry.rowid == 0) return {};
        const int rc = Exec(db_.get(), "DELETE FROM reports WHERE seq = ?1",
                            [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, entry.rowid); });
        return rc == SQLITE_OK ? StoreWriter::Result{} : Failed(rc, writer);
    }

    // Static and given a bare connection, so that ReadSubmissions can use it without a File or a
    // writer.
    static int Read(sqlite3* db, std::vector<std::shared_ptr<Entry>>& rows,
                    std::map<std::pair<std::string, std::string>, int>& counts) {
        bool replays = false;
        int rc = HasReplayColumn(db, replays);
        if (rc != SQLITE_OK) return rc;
        Stmt stmt;
        // Only the writing path adds the replay column, so a file opened for reading may lack it.
        // Selecting NULL in its place keeps the column numbers below the same.
        rc =
            Prepare(db,
                    replays ? "SELECT seq, player, kind, id, score, percent, replay FROM reports ORDER BY seq"
                            : "SELECT seq, player, kind, id, score, percent, NULL FROM reports ORDER BY seq",
                    stmt);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            auto entry = std::make_shared<Entry>();
            entry->rowid = sqlite3_column_int64(stmt.get(), 0);
            entry->player = std::string(ColumnText(stmt.get(), 1));
            entry->kind = ColumnText(stmt.get(), 2) == "score" ? OutboxReport::Kind::Score : OutboxReport::Kind::Progress;
            entry->id = std::string(ColumnText(stmt.get(), 3));
            entry->score = sqlite3_column_int64(stmt.get(), 4);
            entry->percent = sqlite3_column_double(stmt.get(), 5);
            // The pointer is null for NULL and for an empty blob, and the replay then stays empty.
            if (const void* replay = sqlite3_column_blob(stmt.get(), 6))
                entry->replay.assign(static_cast<const char*>(replay),
                                     static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 6)));
            rows.push_back(std::move(entry));
        }
        // The loop ends on anything but a row; only SQLITE_DONE means that the table was read to
        // its end.
        if (rc != SQLITE_DONE) return rc;
        Stmt count;
        rc = Prepare(db, "SELECT player, board, count FROM submissions", count);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(count.get())) == SQLITE_ROW)
            counts[{std::string(ColumnText(count.get(), 0)), std::string(ColumnText(count.get(), 1))}] =
                static_cast<int>(sqlite3_column_int64(count.get(), 2));
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

private:
    StoreWriter::Result Failed(int rc, StoreWriter& writer) {
        // Taken before the ROLLBACK, which is another call on the same connection and would
        // replace the error message.
        const std::string reason = Message(db_.get(), rc);
        // Autocommit is off only while a transaction is open. After a failed BEGIN, a failed
        // single delete or an error on which SQLite rolled back by itself, there is nothing to
        // undo.
        if (!sqlite3_get_autocommit(db_.get())) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        // The low byte is the primary result code, so related extended codes share one note:
        // SQLITE_IOERR_READ (266) and SQLITE_IOERR_WRITE (778) both give 10.
        if (reported_.insert(rc & 0xff).second)
            writer.Note("Games outbox: cannot write " + file_.string() + " (" + reason + "); written again later");
        return {IsBusy(rc) ? StoreWriter::Outcome::Busy : StoreWriter::Outcome::Failed, reason};
    }

    fs::path file_;
    Db db_;
    std::set<int> reported_;  // kinds of failure already noted, so that a full disk does not flood the log
};

GamesOutbox::GamesOutbox(fs::path dataDir)
    : dataDir_(std::move(dataDir)),
      file_(std::make_unique<File>(dataDir_ / kFileName)),
      writer_(std::make_unique<StoreWriter>()) {
    // Posted from the body, once file_ and writer_ exist, and before an Add can post, so the
    // connection is open when the first insert runs.
    writer_->Post("", [this] {
        std::vector<std::shared_ptr<Entry>> rows;
        std::map<std::pair<std::string, std::string>, int> counts;
        std::error_code ec;
        // The error is not looked at: without the folder the open below fails and leaves a note.
        fs::create_directories(dataDir_, ec);
        StoreWriter::Result result = file_->Open(rows, counts, *writer_);
        // Locked only after the file has been read, so Add and Next do not wait for the disk.
        std::lock_guard lock(mutex_);
        // What this run added meanwhile comes after what earlier runs left.
        waiting_.insert(waiting_.begin(), rows.begin(), rows.end());
        // Added, not assigned, because scores made while the file was being read are counted
        // already: 3 from the file and 1 from Add give 4. Their inserts run after this work, so
        // none is counted twice.
        for (const auto& [key, count] : counts) submissions_[key] += count;
        // Set after a failed open as well, or Next would hold back this run's reports for good.
        ready_ = true;
        return result;
    });
}

GamesOutbox::~GamesOutbox() {
    // The steady clock keeps a change of the system time from stretching or cutting the wait.
    if (std::string left = Flush(std::chrono::steady_clock::now() + kExitWait); !left.empty())
        Log::Error("Games outbox: " + left);
}

void GamesOutbox::Add(OutboxReport report) {
    auto entry = std::make_shared<Entry>();
    // Only the report part is assigned; rowid stays 0 until the insert has committed.
    static_cast<OutboxReport&>(*entry) = std::move(report);
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(entry);
        if (entry->kind == OutboxReport::Kind::Score) ++submissions_[{entry->player, entry->id}];
    }
    const std::string name = (entry->kind == OutboxReport::Kind::Score ? "score for " : "progress of ") + entry->id;
    // The work holds the entry itself, so the insert still runs if Remove takes the report out of
    // waiting_ first; its delete is queued behind.
    writer_->Post(name, [this, entry] { return file_->Insert(*entry, *writer_); });
}

bool GamesOutbox::Ready() const {
    std::lock_guard lock(mutex_);
    return ready_;
}

std::shared_ptr<const OutboxReport> GamesOutbox::Next(const std::string& player) const {
    std::lock_guard lock(mutex_);
    // Null can mean not read yet or nothing waiting; Ready tells the two apart.
    if (!ready_) return nullptr;
    // Another player's report does not block the line: with reports for A, B and A waiting, B gets
    // the second one.
    for (const auto& entry : waiting_)
        if (entry->player == player) return entry;
    return nullptr;
}

void GamesOutbox::Remove(const std::shared_ptr<const OutboxReport>& report) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        // Compared by address, since two reports may have equal contents. A second Remove of the
        // same report finds nothing and posts no delete.
        auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                  [&](const std::shared_ptr<Entry>& e) { return e.get() == report.get(); });
        if (found == waiting_.end()) return;
        entry = *found;
        waiting_.erase(found);
    }
    // Until this delete is written the row stays in the file, so a run that ends earlier leaves
    // the report for the next one to load.
    writer_->Post("removal of a sent report", [this, entry] { return file_->Delete(*entry, *writer_); });
}

std::size_t GamesOutbox::Waiting(const std::string& player) const {
    // Before Ready this counts only the reports added in this run.
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(waiting_.begin(), waiting_.end(),
                                                  [&](const std::shared_ptr<Entry>& e) { return e->player == player; }));
}

std::map<std::string, int> GamesOutbox::Submissions(const std::string& player) const {
    std::lock_guard lock(mutex_);
    std::map<std::string, int> counts;
    for (const auto& [key, count] : submissions_)
        if (key.first == player) counts[key.second] = count;
    return counts;
}

std::string GamesOutbox::Flush(std::chrono::steady_clock::time_point deadline) {
    StoreWriter::Unwritten unwritten = writer_->Flush(deadline);
    std::erase(unwritten.names, std::string());  // the first read is no change of ours
    if (unwritten.Empty()) return {};
    // Two names give "could not write 2 changes to outbox.db", followed by the reason and the
    // names.
    const std::size_t count = unwritten.names.size();
    return "could not write " + std::to_string(count) + (count == 1 ? " change" : " changes") + " to " +
           std::string(kFileName) + " (" + unwritten.reason + "): " + unwritten.Names();
}

std::vector<std::string> GamesOutbox::TakeNotes() {
    return writer_->TakeNotes();
}

std::map<std::string, int> GamesOutbox::ReadSubmissions(const fs::path& dataDir, const std::string& player) {
    std::map<std::string, int> counts;
    const fs::path file = dataDir / kFileName;
    std::error_code ec;
    if (!fs::exists(file, ec)) return counts;
    Opened opened = OpenForReading(file);
    if (!opened.Ok()) return counts;
    std::vector<std::shared_ptr<Entry>> rows;
    std::map<std::pair<std::string, std::string>, int> all;
    // The counts are copied only after a complete read, so a failure partway gives an empty map
    // and not a part of the numbers.
    if (File::Read(opened.db.get(), rows, all) != SQLITE_OK) return counts;
    for (const auto& [key, count] : all)
        if (key.first == player) counts[key.second] = count;
    return counts;
}
