/*
 * Reads typed values out of result rows and runs a unit of work inside a transaction. A typed
 * getter throws when the column holds another type, NULL included, so nullable columns need IsNull
 * first. RunTransaction uses only the SqlSession interface, which lets either engine supply its
 * own begin statement.
 */
#include "server/store/sql_engine.h"

#include "server/store/storage_error.h"

namespace {

[[noreturn]] void WrongType(std::size_t column) {
    throw StorageError("column " + std::to_string(column) + " holds another type", false);
}

}  // namespace

std::int64_t SqlRow::Int(std::size_t column) const {
    const auto& value = values_.at(column);
    if (auto* n = std::get_if<std::int64_t>(&value)) return *n;
    WrongType(column);
}

double SqlRow::Real(std::size_t column) const {
    const auto& value = values_.at(column);
    if (auto* x = std::get_if<double>(&value)) return *x;
    if (auto* n = std::get_if<std::int64_t>(&value)) return static_cast<double>(*n);  // SQLite keeps 100.0 as 100
    WrongType(column);
}

const std::string& SqlRow::Text(std::size_t column) const {
    const auto& value = values_.at(column);
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    WrongType(column);
}

const Bytes& SqlRow::Blob(std::size_t column) const {
    const auto& value = values_.at(column);
    if (auto* bytes = std::get_if<Bytes>(&value)) return *bytes;
    WrongType(column);
}

void RunTransaction(SqlSession& session, const char* begin, const SqlEngine::Work& work) {
    session.RunScript(begin);
    try {
        work(session);
        session.RunScript("COMMIT");
    } catch (...) {
        // A failed ROLLBACK is swallowed here so that the rethrow below still passes on the first
        // error, from the work or from COMMIT.
        try {
            session.RunScript("ROLLBACK");
        } catch (const StorageError&) {
            // The pool closes a connection that is still inside a transaction.
        }
        throw;
    }
}
