// What the storage needs of a SQL database: statements with numbered parameters ($1, $2, ...)
// run inside a transaction or alone, on a pool of connections. One implementation per engine:
// SQLite (sqlite_engine.cpp) and PostgreSQL (postgres_engine.cpp). The SQL itself is shared.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/base/base64.h"

/// A parameter or a column value: NULL, an integer, a real, a text or bytes.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, Bytes>;

/// One row of a result, read by column position.
class SqlRow {
public:
    explicit SqlRow(std::vector<SqlValue> values) : values_(std::move(values)) {}

    std::size_t Size() const { return values_.size(); }
    const SqlValue& Value(std::size_t column) const { return values_.at(column); }
    bool IsNull(std::size_t column) const { return std::holds_alternative<std::monostate>(values_.at(column)); }
    std::int64_t Int(std::size_t column) const;
    double Real(std::size_t column) const;
    const std::string& Text(std::size_t column) const;
    const Bytes& Blob(std::size_t column) const;

private:
    std::vector<SqlValue> values_;
};

/// What a statement gave back: its rows, and how many rows it inserted, changed or deleted.
struct SqlResult {
    std::vector<SqlRow> rows;
    std::int64_t changed = 0;
};

/// One connection, for the length of a transaction (or of one statement).
class SqlSession {
public:
    virtual ~SqlSession() = default;
    /// Runs one statement; throws StorageError when it fails.
    virtual SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    /// Runs statements separated by ';', without parameters (the schema).
    virtual void RunScript(const std::string& sql) = 0;
};

/// A database: a pool of connections and the engine's way of running transactions.
class SqlEngine {
public:
    using Work = std::function<void(SqlSession&)>;

    virtual ~SqlEngine() = default;
    /// "sqlite" or "postgresql".
    virtual std::string_view Name() const = 0;
    /// The column type for bytes: BLOB or BYTEA; the one word the two schemas differ in.
    virtual std::string_view BytesType() const = 0;

    /// Runs reads that must see one state of the database.
    virtual void Read(const Work& work) = 0;
    /// Runs reads and writes that commit together or not at all.
    virtual void Write(const Work& work) = 0;
    /// Like Write, and no other server process runs its own Migrate at the same time.
    virtual void Migrate(const Work& work) = 0;
    /// Whether the disk under the database has room for writes to come (true where the engine
    /// cannot tell: a server's database says so by failing the write).
    virtual bool HasRoom() const { return true; }
    /// One statement on its own, a read or a write; the cheapest path to the database.
    virtual SqlResult RunOne(std::string_view sql, const std::vector<SqlValue>& params, bool writes) = 0;
};

/// Opens (creating it when missing) the SQLite database file, in WAL mode.
std::unique_ptr<SqlEngine> OpenSqlite(const std::string& file, int maxConnections);

/// Connects to PostgreSQL with a libpq connection string or URI.
std::unique_ptr<SqlEngine> OpenPostgres(const std::string& conninfo, int maxConnections);

/// Runs work between `begin` and COMMIT on one session, rolling back when it throws.
void RunTransaction(SqlSession& session, const char* begin, const SqlEngine::Work& work);
