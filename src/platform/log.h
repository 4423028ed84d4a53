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
/// Whether entries are also printed on standard error (on by default in a window, off headless).
void ToConsole(bool on);

/// While it exists, keeps a copy of every entry; tests and scripts read the log through it.
class Capture {
public:
    Capture();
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
