// The debug log: information, warning and error lines, backed by spdlog.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Log {

enum class Level { Info, Warning, Error };

struct Entry {
    Level level;
    std::string text;
};

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);

/// Appends every later entry to the file as "[info] TEXT", "[warning] TEXT" or "[error] TEXT".
/// Returns false (and logs nothing there) when the file cannot be opened.
bool ToFile(const std::string& path);
/// Whether every entry is also printed on standard error, as "[info] TEXT" and so on.
void ToConsole(bool on);
/// Prints the entries of this level and above on standard error, and no others.
void ToConsole(Level from);

/// While one exists, information and warnings from this thread go nowhere; errors still do. A
/// replay played in the background says again what its flight said once, and that is no news.
class Quiet {
public:
    Quiet();
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
};

/// While it exists, keeps a copy of every entry; tests and scripts read the log through it.
class Capture {
public:
    /// Every: each entry in order. Distinct: each entry once, at its first time, so that a long
    /// run's capture stops growing once the run repeats itself; what `Contains` answers is the same.
    enum class Keep { Every, Distinct };

    explicit Capture(Keep keep = Keep::Every);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::vector<Entry>& Entries() const;
    /// Whether some entry so far has exactly this text.
    bool Contains(std::string_view text) const;
    /// The texts of the entries, in order.
    std::vector<std::string> Texts() const;
    void Clear();

private:
    struct Sink;
    std::shared_ptr<Sink> sink_;
};

}  // namespace Log
