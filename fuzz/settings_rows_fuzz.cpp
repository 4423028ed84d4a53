// Rows of any key, kind and value in a settings.db, as another program or a damaged disk may have
// left them, under the store's own table or one made without its checks. The store must open it
// without a crash, read every valid row as it stands and every other as absent, and then write
// over it: what it writes reads back after a reopening.
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/store/settings.h"

namespace fs = std::filesystem;

namespace {

/// One folder for the whole run, in memory where the system has a memory file system.
const fs::path& Folder() {
    static const fs::path folder = [] {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "skyrocket-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Folder(), ignored);
        });
        return fs::path(pattern);
    }();
    return folder;
}

void Clear(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
}

/// Reads the input front to back; past its end every byte reads as 0.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Bytes(std::size_t count) {
        std::string bytes;
        while (count-- > 0 && at_ < size_) bytes += static_cast<char>(data_[at_++]);
        return bytes;
    }
    std::uint64_t Word() {
        std::uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word |= static_cast<std::uint64_t>(Byte()) << (8 * i);
        return word;
    }
    std::size_t Length() { return Byte() | static_cast<std::size_t>(Byte()) << 8; }
    bool Done() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

/// Binds one column's value as the input gives it: a tag byte, then the value. Tags: 0 NULL,
/// 1 a 64-bit integer (8 bytes, little-endian), 2 a text and 3 a blob (2 length bytes, then the
/// bytes), 4 a real (8 bytes), 5 the text "int", 6 the text "text".
void BindNext(sqlite3_stmt* insert, int index, Reader& in) {
    switch (in.Byte() % 7) {
        case 1:
            sqlite3_bind_int64(insert, index, static_cast<sqlite3_int64>(in.Word()));
            break;
        case 2: {
            const std::string text = in.Bytes(in.Length());
            sqlite3_bind_text(insert, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case 3: {
            const std::string bytes = in.Bytes(in.Length());
            sqlite3_bind_blob(insert, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case 4: {
            const std::uint64_t bits = in.Word();
            double real;
            std::memcpy(&real, &bits, sizeof real);
            sqlite3_bind_double(insert, index, real);
            break;
        }
        case 5:
            sqlite3_bind_text(insert, index, "int", 3, SQLITE_STATIC);
            break;
        case 6:
            sqlite3_bind_text(insert, index, "text", 4, SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_null(insert, index);
            break;
    }
}

/// A stored value as the store must read it.
struct Expected {
    bool isText;
    std::string value;
};

std::string Text(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, column))) : std::string();
}

/// What the file holds, read the plain way: a row counts when its kind names its value's type and
/// an integer fits 32 bits; a later row of one key replaces an earlier one.
std::map<std::string, Expected> ValidRows(sqlite3* db) {
    std::map<std::string, Expected> rows;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
        if (sqlite3_column_type(select, 0) == SQLITE_NULL) continue;
        const std::string key = Text(select, 0), kind = Text(select, 1);
        const int type = sqlite3_column_type(select, 2);
        if (kind == "int" && type == SQLITE_INTEGER) {
            const sqlite3_int64 number = sqlite3_column_int64(select, 2);
            if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
                rows[key] = {false, std::to_string(number)};
        } else if (kind == "text" && type == SQLITE_TEXT) {
            rows[key] = {true, Text(select, 2)};
        }
    }
    sqlite3_finalize(select);
    return rows;
}

std::chrono::steady_clock::time_point Soon() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(10);
}

}  // namespace

// The input: a byte whose low bit picks the store's own table (1) or one without its checks (0);
// a byte with the number of rows; each row's key, kind and value (BindNext); then the key, the
// text and the 4-byte integer the store writes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const fs::path& folder = Folder();
    Clear(folder);
    const fs::path file = folder / "settings.db";

    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) std::abort();
    const bool ownTable = (in.Byte() & 1) != 0;
    sqlite3_exec(db,
                 ownTable ? "CREATE TABLE prefs(key TEXT PRIMARY KEY, "
                            "kind TEXT NOT NULL CHECK (kind IN ('int','text')), value NOT NULL)"
                          : "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT, value)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &insert, nullptr);
    const int rows = in.Byte();
    for (int i = 0; i < rows && !in.Done(); ++i) {
        for (int column = 1; column <= 3; ++column) BindNext(insert, column, in);
        sqlite3_step(insert);  // a row the table's checks refuse is simply not there
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    sqlite3_finalize(insert);
    const std::map<std::string, Expected> expected = ValidRows(db);
    sqlite3_close(db);

    const std::string key = in.Bytes(in.Length());
    const std::string text = in.Bytes(in.Length());
    const int number = static_cast<int>(in.Word() & 0xffffffffu);
    {
        auto store = OpenSettings(folder);
        if (!store->WriteProblem().empty()) std::abort();
        const std::vector<SettingsStore::Entry> listed = store->List();
        if (listed.size() != expected.size()) std::abort();
        for (const SettingsStore::Entry& entry : listed) {
            auto it = expected.find(entry.key);
            if (it == expected.end() || it->second.isText != entry.isText || it->second.value != entry.value)
                std::abort();
        }
        store->SetString(key, text);
        store->SetInt(key + "#", number);
        if (!store->Flush(Soon()).empty()) std::abort();
    }
    auto reopened = OpenSettings(folder);
    if (reopened->GetString(key, "absent") != text || reopened->GetInt(key + "#", ~number) != number) std::abort();
    return 0;
}
