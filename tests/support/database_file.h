// What the store tests do to a store's SQLite file from outside: hold its lock as another program
// would, damage a page, check it, run a statement.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

/// Runs SQL on its own connection to the file; the first error message, or empty.
inline std::string ExecOn(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) error = message ? message : "error";
        sqlite3_free(message);
    } else {
        error = sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return error;
}

/// SQLite's full integrity check of the file: "ok", or what is wrong.
inline std::string IntegrityOf(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**) {
                auto& text = *static_cast<std::string*>(out);
                if (!text.empty()) text += "; ";
                text += values[0] ? values[0] : "NULL";
                return 0;
            },
            &result, nullptr);
    }
    if (result.empty()) result = std::string("cannot check: ") + sqlite3_errmsg(db);
    sqlite3_close(db);
    return result;
}

/// Fills one page of the file (numbered from 1, 4096 bytes) with a byte, as a failing disk might.
inline void DamagePage(const std::filesystem::path& file, int page, char byte = '\x5a') {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(page - 1) * 4096);
    const std::string bytes(4096, byte);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Another program's connection that holds the file's write lock (BEGIN EXCLUSIVE) until Release.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) return;
        sqlite3_busy_timeout(db_, 5000);
        held_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~HeldLock() {
        Release();
        sqlite3_close(db_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool Held() const { return held_; }
    /// Runs SQL inside the held transaction; true when it went through.
    bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    /// Commits what was done under the lock and lets go of it.
    void Release() {
        if (held_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};
