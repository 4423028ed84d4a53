// The key-value settings store: integers and texts under text keys, kept in the data folder.
#pragma once

#include <filesystem>
#include <memory>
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
    /// Whether some value (of either kind) is stored under the key.
    virtual bool HasKey(std::string_view key) const = 0;
    /// Every stored value, sorted by key.
    virtual std::vector<Entry> List() const = 0;
};

/// The SQLite store in dataDir/settings.db (created with the folder if missing).
std::unique_ptr<SettingsStore> OpenSettings(const std::filesystem::path& dataDir);
/// A store in memory only, for unit tests.
std::unique_ptr<SettingsStore> MakeMemorySettings();

/// The store game code reads and writes; chosen once by the app (or a test).
SettingsStore& Settings();
/// Chooses the store that Settings() returns; the caller keeps it alive while it is in use.
void UseSettings(SettingsStore* store);
