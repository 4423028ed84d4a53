// The SQLite engine: one file in WAL mode, a pool of connections that read side by side, and
// one writing connection whose writes are queued here, rather than in SQLite's busy loop,
// which waits by sleeping, and committed in groups.
#include <sqlite3.h>
#include <sys/statvfs.h>

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "server/store/connection_pool.h"
#include "server/store/sql_engine.h"
#include "server/store/storage_error.h"

namespace {

constexpr int kBusyTimeoutMs = 5000;  // another process on the file (a second server, a backup)

bool IsTransient(int code) {
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
            return true;
        default:
            return false;
    }
}

/// The shared SQL's $N parameters as SQLite's ?N, which bind by the same number.
std::string ToSqliteParameters(std::string_view sql) {
    std::string out(sql);
    bool quoted = false;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '\'') quoted = !quoted;
        if (!quoted && out[i] == '$' && out[i + 1] >= '1' && out[i + 1] <= '9') out[i] = '?';
    }
    return out;
}

class SqliteConnection final : public SqlSession {
public:
    explicit SqliteConnection(const std::string& file) {
        const int rc = sqlite3_open_v2(
            file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw StorageError("cannot open " + file + ": " + text, true);
        }
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        sqlite3_extended_result_codes(db_, 1);
        // Checkpoints are the checkpointer's (SqliteEngine), not a commit's.
        RunScript(
            "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; "
            "PRAGMA wal_autocheckpoint = 0");
    }
    ~SqliteConnection() override {
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* statement = Prepare(sql);
        for (std::size_t i = 0; i < params.size(); ++i) Bind(statement, static_cast<int>(i + 1), params[i]);
        SqlResult result;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) result.rows.emplace_back(ReadRow(statement));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc != SQLITE_DONE) Fail(rc);
        result.changed = sqlite3_changes(db_);
        return result;
    }

    void RunScript(const std::string& sql) override {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            std::string text = message ? message : sqlite3_errstr(rc);
            sqlite3_free(message);
            throw StorageError("sqlite: " + text, IsTransient(rc));
        }
    }

    /// Whether the connection is out of any transaction, so the pool can lend it again.
    bool Reusable() const { return sqlite3_get_autocommit(db_) != 0; }

    /// Copies what it can of the WAL into the database file, waiting for no reader or writer.
    void Checkpoint() {
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

private:
    sqlite3_stmt* Prepare(std::string_view sql) {
        auto found = statements_.find(std::string(sql));
        if (found != statements_.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        const std::string text = ToSqliteParameters(sql);
        const int rc =
            sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK) Fail(rc);
        statements_.emplace(std::string(sql), statement);
        return statement;
    }

    static void Bind(sqlite3_stmt* statement, int index, const SqlValue& value) {
        if (auto* n = std::get_if<std::int64_t>(&value)) {
            sqlite3_bind_int64(statement, index, *n);
        } else if (auto* x = std::get_if<double>(&value)) {
            sqlite3_bind_double(statement, index, *x);
        } else if (auto* text = std::get_if<std::string>(&value)) {
            sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
        } else if (auto* bytes = std::get_if<Bytes>(&value)) {
            // A zero-length blob bound through a pointer would be stored as NULL.
            if (bytes->empty())
                sqlite3_bind_zeroblob(statement, index, 0);
            else
                sqlite3_bind_blob(statement, index, bytes->data(), static_cast<int>(bytes->size()),
                                  SQLITE_STATIC);
        } else {
            sqlite3_bind_null(statement, index);
        }
    }

    static SqlRow ReadRow(sqlite3_stmt* statement) {
        const int columns = sqlite3_column_count(statement);
        std::vector<SqlValue> values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, c)));
                    break;
                case SQLITE_FLOAT:
                    values.emplace_back(sqlite3_column_double(statement, c));
                    break;
                case SQLITE_TEXT:
                    values.emplace_back(
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                                    sqlite3_column_bytes(statement, c)));
                    break;
                case SQLITE_BLOB: {
                    auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, c));
                    values.emplace_back(data ? Bytes(data, data + sqlite3_column_bytes(statement, c))
                                             : Bytes());
                    break;
                }
                default:
                    values.emplace_back(std::monostate{});
            }
        }
        return SqlRow(std::move(values));
    }

    [[noreturn]] void Fail(int rc) {
        throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_), IsTransient(rc));
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

class SqliteEngine final : public SqlEngine {
public:
    SqliteEngine(std::string file, int maxConnections)
        : folder_(std::filesystem::absolute(file).parent_path()),
          writer_(std::make_unique<SqliteConnection>(file)),
          pool_(maxConnections, [file] { return std::make_unique<SqliteConnection>(file); }),
          checkpointer_(
              [this, connection = std::make_shared<SqliteConnection>(file)] { Checkpoints(*connection); }) {}

    ~SqliteEngine() override {
        {
            std::lock_guard lock(stopMutex_);
            stopping_ = true;
        }
        stop_.notify_one();
        checkpointer_.join();
    }

    std::string_view Name() const override { return "sqlite"; }
    std::string_view BytesType() const override { return "BLOB"; }

    bool HasRoom() const override {
        // A commit can land in WAL pages already allocated, so a full disk shows first in the
        // WAL growing or the checkpoint: what the folder has left tells it before they fail.
        struct statvfs disk {};
        if (statvfs(folder_.c_str(), &disk) != 0) return false;
        return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize >= kRoomBytes;
    }

    void Read(const Work& work) override {
        Pool::Lease lease(pool_);
        RunTransaction(*lease, "BEGIN", work);
    }

    // Writes commit in groups. A writer that finds no commit under way takes every write that
    // is waiting, its own among them, runs each under a savepoint of its own, and commits them
    // all at once; the others wait for that commit. One COMMIT, the costly append to the WAL,
    // serves the group, and a write that fails is undone alone.
    void Write(const Work& work) override {
        PendingWrite mine{&work, nullptr, false};
        std::unique_lock lock(queueMutex_);
        queue_.push_back(&mine);
        while (!mine.done) {
            if (committing_) {
                committed_.wait(lock);
                continue;
            }
            committing_ = true;
            std::vector<PendingWrite*> group;
            group.swap(queue_);
            lock.unlock();
            CommitGroup(group);
            lock.lock();
            for (PendingWrite* write : group) write->done = true;
            committing_ = false;
            committed_.notify_all();
        }
        if (mine.failure) std::rethrow_exception(mine.failure);
    }

    void Migrate(const Work& work) override {
        Write(work);
    }  // BEGIN IMMEDIATE shuts out other processes' writers

    SqlResult RunOne(std::string_view sql, const std::vector<SqlValue>& params, bool writes) override {
        if (writes) {
            SqlResult result;
            Write([&](SqlSession& session) { result = session.Run(sql, params); });
            return result;
        }
        Pool::Lease lease(pool_);
        return lease->Run(sql, params);
    }

private:
    using Pool = ConnectionPool<SqliteConnection>;

    struct PendingWrite {
        const Work* work;
        std::exception_ptr failure;
        bool done;  // guarded by queueMutex_
    };

    /// Runs the group in one transaction on the writer's connection; only the committing
    /// writer is here.
    void CommitGroup(const std::vector<PendingWrite*>& group) {
        SqliteConnection& session = *writer_;
        // A write alone needs no savepoint: when it fails, the whole transaction is its own.
        const bool alone = group.size() == 1;
        try {
            session.RunScript("BEGIN IMMEDIATE");
            for (PendingWrite* write : group) {
                if (!alone) session.Run("SAVEPOINT one_write", {});
                try {
                    (*write->work)(session);
                } catch (...) {
                    write->failure = std::current_exception();
                    if (alone) throw;
                    session.RunScript("ROLLBACK TO one_write");  // when even this fails, the group goes
                }
                if (!alone) session.Run("RELEASE one_write", {});
            }
            session.RunScript("COMMIT");
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            try {
                if (!session.Reusable()) session.RunScript("ROLLBACK");
            } catch (const StorageError&) {
                // The next BEGIN fails in its turn and says why.
            }
            for (PendingWrite* write : group)
                if (!write->failure) write->failure = failure;
        }
    }

    // The WAL goes back into the database file by a thread of its own, once a second: a
    // checkpoint syncs the file to the disk, which a commit would otherwise wait for now and
    // then. Most of it is copied beside the writes; the little written meanwhile is copied with
    // the writes held for that moment, so that the WAL is copied whole and the next write starts
    // it over instead of making it longer.
    void Checkpoints(SqliteConnection& connection) {
        std::unique_lock lock(stopMutex_);
        while (!stop_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; })) {
            lock.unlock();
            connection.Checkpoint();
            HoldWrites([&] { connection.Checkpoint(); });
            lock.lock();
        }
    }

    /// Runs `what` while no group commits: after the one under way, before the next.
    template <class What>
    void HoldWrites(const What& what) {
        {
            std::unique_lock lock(queueMutex_);
            committed_.wait(lock, [&] { return !committing_; });
            committing_ = true;
        }
        what();
        std::lock_guard lock(queueMutex_);
        committing_ = false;
        committed_.notify_all();
    }

    static constexpr std::uint64_t kRoomBytes = 4 * 1024 * 1024;  // less is a full disk

    const std::filesystem::path folder_;

    std::unique_ptr<SqliteConnection> writer_;  // used only by the committing writer
    std::mutex queueMutex_;
    std::condition_variable committed_;
    std::vector<PendingWrite*> queue_;  // writes waiting for the next group
    bool committing_ = false;
    Pool pool_;
    std::mutex stopMutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread checkpointer_;  // last: it starts once everything else is there
};

}  // namespace

std::unique_ptr<SqlEngine> OpenSqlite(const std::string& file, int maxConnections) {
    return std::make_unique<SqliteEngine>(file, maxConnections);
}
