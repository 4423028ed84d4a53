// The key-value settings store: integers and texts under text keys, kept in the data folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Integer and text values under text keys.
class SettingsStore {
public:
    /// One stored value; an integer is given in decimal digits.
    struct Entry {
        std::string key;
        bool isText;
        std::string value;
    };

    virtual ~SettingsStore() = default;

    /// The integer under the key, or the default when the key is absent or holds a text.
    virtual int GetInt(std::string_view key, int defaultValue) const = 0;
    /// The text under the key, or the default when the key is absent or holds an integer.
    virtual std::string GetString(std::string_view key, std::string_view defaultValue) const = 0;
    /// Stores an integer; the next read sees it at once.
    virtual void SetInt(std::string_view key, int value) = 0;
    /// Stores a text; the next read sees it at once.
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    /// Whether some value (of either kind) is stored under the key, also one that cannot be read.
    virtual bool HasKey(std::string_view key) const = 0;
    /// The stored form, as text, of a value under the key that reads as neither an integer nor a
    /// text (another program wrote a BLOB there, say); nothing when the key holds no such value.
    /// Writing the key replaces it. Lets the owner of a record keep such a value aside.
    virtual std::optional<std::string> UnreadableValue(std::string_view /*key*/) const { return std::nullopt; }
    /// Every stored value, sorted by key.
    virtual std::vector<Entry> List() const = 0;

    /// Why writes do not reach the disk, or empty when they do (or when none are meant to).
    virtual std::string WriteProblem() const { return {}; }
    /// Waits until every write so far is on disk, or until the deadline; empty when everything
    /// was written, else one line saying what was not and why.
    virtual std::string Flush(std::chrono::steady_clock::time_point /*deadline*/) { return {}; }
    /// Logs what the background writer reported since the last call; the app calls it once a frame.
    virtual void Pump() {}
};

/// The SQLite store in dataDir/settings.db (created with the folder if missing). Reads are served
/// from memory; every write is queued and committed in order, each in its own transaction, on a
/// thread of its own, so that no write waits for the disk. A file that fails SQLite's quick check
/// at the open, or whose damage shows later, is kept aside as settings.db.corrupt (.corrupt.2,
/// ...) with an error logged, and a fresh file starts with what is in memory. When the file
/// cannot be written at all, values live in memory for the run (see WriteProblem).
std::unique_ptr<SettingsStore> OpenSettings(const std::filesystem::path& dataDir);
/// A store in memory only, for unit tests.
std::unique_ptr<SettingsStore> MakeMemorySettings();

/// What settings.db in a data folder holds, read without changing anything.
struct SettingsFileContents {
    std::vector<SettingsStore::Entry> entries;  ///< sorted by key; rows of the wrong shape left out
    std::string error;                          ///< why the file could not be read; empty when it was
};
/// Reads dataDir/settings.db for the command line; a folder without the file holds no values.
SettingsFileContents ReadSettingsFile(const std::filesystem::path& dataDir);

/// The store game code reads and writes; chosen once by the app (or a test).
SettingsStore& Settings();
/// Chooses the store that Settings() returns; the caller keeps it alive while it is in use.
/// Returns the store chosen before (null when none was), for a caller that lends its own.
SettingsStore* UseSettings(SettingsStore* store);
