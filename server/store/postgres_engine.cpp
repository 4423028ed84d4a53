// The PostgreSQL engine over libpq: a pool of connections, each with its own prepared
// statements; parameters go as text (bytes as binary), results come back as text and are read
// by their column types.
#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "server/store/connection_pool.h"
#include "server/store/sql_engine.h"
#include "server/store/storage_error.h"

namespace {

// Type ids of the built-in types the queries return (pg_type.oid).
constexpr Oid kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kFloat4Oid = 700,
              kFloat8Oid = 701, kNumericOid = 1700;
// Any one number serves, as long as every server process takes the same one.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(58027514)";

/// Owns one PGresult.
struct Result {
    // Takes ownership, null included: libpq returns null when it runs out of memory, and PQclear
    // accepts it.
    explicit Result(PGresult* r) : result(r) {}
    ~Result() { PQclear(result); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* result;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One libpq connection and the statements prepared on it. It has no lock of its own: the pool
// lends it to one borrower at a time.
class PostgresConnection final : public SqlSession {
public:
    explicit PostgresConnection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
        // libpq returns an object even when connecting fails, and null only when memory is out.
        // The message belongs to that object, so it is copied before PQfinish. The destructor does
        // not run when a constructor throws, which is why the connection is closed here.
        if (PQstatus(conn_) != CONNECTION_OK) {
            std::string text = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            throw StorageError("cannot connect to postgresql: " + Trim(text), true);
        }
        PQsetClientEncoding(conn_, "UTF8");
        // Our statements carry no secrets, but a notice is no business of the server's log.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override { PQfinish(conn_); }
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    // Prepares the statement if this connection has not seen it, binds the parameters, and copies
    // the rows out before the PGresult is cleared. The pointers in values lead into texts or into
    // params; texts has its full size from the start, so its strings do not move while libpq reads
    // them.
    SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params) override {
        const std::string& name = Prepare(sql);
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        std::vector<int> lengths(params.size(), 0), formats(params.size(), 0);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const SqlValue& value = params[i];
            if (auto* n = std::get_if<std::int64_t>(&value)) {
                texts[i] = std::to_string(*n);
            } else if (auto* x = std::get_if<double>(&value)) {
                // to_chars without a precision writes the shortest text that reads back as the
                // same double, 24 characters at most, so it fits and nothing is lost on the way.
                char buffer[32];
                auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *x);
                texts[i].assign(buffer, end);
            } else if (auto* text = std::get_if<std::string>(&value)) {
                values[i] = text->c_str();
                continue;
            } else if (auto* bytes = std::get_if<Bytes>(&value)) {
                values[i] = reinterpret_cast<const char*>(bytes->data());
                // Binary parameters need their length, as the bytes may include zeros; for text
                // parameters libpq ignores it and reads to the terminator.
                lengths[i] = static_cast<int>(bytes->size());
                formats[i] = 1;
                if (bytes->empty()) values[i] = "";  // a null pointer would be SQL NULL
                continue;
            } else {
                continue;  // NULL
            }
            values[i] = texts[i].c_str();
        }
        // The last argument asks for results as text, the form ReadResult parses.
        Result r(PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(),
                                lengths.data(), formats.data(), 0));
        Check(r.result);
        return ReadResult(r.result);
    }

    // PQexec takes several statements separated by semicolons, which a prepared statement cannot
    // hold. It stops at the first that fails, and the result checked is that of the last one run.
    void RunScript(const std::string& sql) override {
        Result r(PQexec(conn_, sql.c_str()));
        Check(r.result);
    }

    /// Whether the pool can lend the connection again: connected and out of any transaction.
    bool Reusable() const {
        return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
    }

private:
    static std::string Trim(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }

    // Statement names belong to one server session, so each connection keeps its own map. Names
    // count up as s0, s1 and so on, and stay unique because entries are never removed. The
    // returned reference survives later insertions, as unordered_map does not move its elements.
    // Each distinct text stays prepared as long as the connection, so varying values belong in the
    // parameters.
    const std::string& Prepare(std::string_view sql) {
        std::string text(sql);
        auto found = prepared_.find(text);
        if (found != prepared_.end()) return found->second;
        std::string name = std::to_string(prepared_.size());
        name.insert(name.begin(), 's');
        Result r(PQprepare(conn_, name.c_str(), text.c_str(), 0, nullptr));
        Check(r.result);
        return prepared_.emplace(std::move(text), std::move(name)).first->second;
    }

    void Check(PGresult* result) {
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        // The primary message only: the detail line can quote the row's values.
        const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        // Errors that libpq raises itself, such as a dropped connection, carry no SQLSTATE; the
        // stand-by "08000" below makes them transient.
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        std::string text = primary ? primary : Trim(PQerrorMessage(conn_));
        // Lost connections (08), shutdowns (57P), exhausted resources (53) and rolled-back
        // transactions (40) pass; anything else is a fault in our SQL.
        const std::string_view code = state ? state : "08000";
        // For example, 40001 (a serialization failure) is transient, while 23505 (a unique
        // violation) is not unless the connection is down as well.
        const bool transient = PQstatus(conn_) != CONNECTION_OK || code.starts_with("08") ||
                               code.starts_with("57P") || code.starts_with("53") || code.starts_with("40");
        throw StorageError("postgresql: " + text, transient);
    }

    // Copies everything, so the outcome does not depend on the PGresult. The column's type, not
    // the look of its text, picks the kind of value: integers of all widths become int64, and
    // types not listed stay text.
    static SqlResult ReadResult(PGresult* result) {
        SqlResult out;
        const int rows = PQntuples(result), columns = PQnfields(result);
        out.rows.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            std::vector<SqlValue> values;
            values.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result, r, c)) {
                    values.emplace_back(std::monostate{});
                    continue;
                }
                const char* text = PQgetvalue(result, r, c);
                const int length = PQgetlength(result, r, c);
                switch (PQftype(result, c)) {
                    case kInt2Oid:
                    case kInt4Oid:
                    case kInt8Oid: {
                        std::int64_t n = 0;
                        std::from_chars(text, text + length, n);
                        values.emplace_back(n);
                        break;
                    }
                    case kFloat4Oid:
                    case kFloat8Oid:
                    case kNumericOid:
                        // NUMERIC goes through a double too, so digits beyond about 15 to 17 are
                        // rounded.
                        values.emplace_back(std::strtod(text, nullptr));
                        break;
                    case kBoolOid:
                        // The server writes booleans as "t" or "f"; they become 1 or 0.
                        values.emplace_back(static_cast<std::int64_t>(text[0] == 't'));
                        break;
                    case kByteaOid:
                        values.emplace_back(DecodeHexBytea(text, length));
                        break;
                    default:
                        values.emplace_back(std::string(text, length));
                }
            }
            out.rows.emplace_back(std::move(values));
        }
        // PQcmdTuples gives an empty string for commands that count no rows, which atoll reads as
        // 0; for a SELECT it is the number of rows returned.
        out.changed = std::atoll(PQcmdTuples(result));
        return out;
    }

    /// bytea's text output, "\x" and two hex digits a byte (the default since PostgreSQL 9.0).
    static Bytes DecodeHexBytea(const char* text, int length) {
        // A server or role set to bytea_output = escape sends another form, which is refused here
        // instead of being misread.
        if (length < 2 || text[0] != '\\' || text[1] != 'x')
            throw StorageError("postgresql: bytea not in hex output", false);
        Bytes bytes;
        bytes.reserve((length - 2) / 2);
        // Starts after the "\x" and takes digits in pairs: "\x0aff" has length 6 and gives 0 * 16
        // + 10 = 10, then 15 * 16 + 15 = 255.
        for (int i = 2; i + 1 < length; i += 2) {
            const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
            if (high < 0 || low < 0) throw StorageError("postgresql: bytea not in hex output", false);
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        }
        return bytes;
    }

    PGconn* conn_;
    std::unordered_map<std::string, std::string> prepared_;  // SQL text to statement name
};

// Lends one pooled connection to each call, for the whole transaction. Work should keep to the
// session it is given: calling the engine again from inside would wait for a second connection
// while holding the first, and with the pool at its limit that wait may not end.
class PostgresEngine final : public SqlEngine {
public:
    PostgresEngine(std::string conninfo, int maxConnections)
        : pool_(maxConnections, [conninfo] { return std::make_unique<PostgresConnection>(conninfo); }) {}

    std::string_view Name() const override { return "postgresql"; }
    std::string_view BytesType() const override { return "BYTEA"; }

    void Read(const Work& work) override {
        Pool::Lease lease(pool_);
        // Repeatable read gives all statements of the work one snapshot, so they agree with each
        // other while others write; READ ONLY makes the server refuse changes.
        RunTransaction(*lease, "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY", work);
    }

    void Write(const Work& work) override {
        Pool::Lease lease(pool_);
        RunTransaction(*lease, "BEGIN", work);
    }

    void Migrate(const Work& work) override {
        Write([&](SqlSession& session) {
            // Must come before the work: a second server starting at the same time waits here
            // until the first one's transaction ends, by commit or rollback, which also frees the
            // lock.
            session.Run(kMigrationLock);
            work(session);
        });
    }

    // No BEGIN is sent, so the statement is a transaction of its own and saves two round trips;
    // the unnamed flag makes no difference here.
    SqlResult RunOne(std::string_view sql, const std::vector<SqlValue>& params, bool) override {
        Pool::Lease lease(pool_);
        return lease->Run(sql, params);
    }

private:
    using Pool = ConnectionPool<PostgresConnection>;
    Pool pool_;
};

}  // namespace

// The pool opens its first connection while it is built, so an unreachable database throws
// StorageError from here.
std::unique_ptr<SqlEngine> OpenPostgres(const std::string& conninfo, int maxConnections) {
    return std::make_unique<PostgresEngine>(conninfo, maxConnections);
}
