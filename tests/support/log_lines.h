// The captured debug log as tests read it: a fixed text counts at its own level only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/log.h"

/// Whether some entry so far is exactly this text at this level.
inline bool Logged(const Log::Capture& log, Log::Level level, std::string_view text) {
    for (const Log::Entry& entry : log.Entries())
        if (entry.level == level && entry.text == text) return true;
    return false;
}

/// The entries so far as the log file writes them: "[info] TEXT", "[warning] TEXT", "[error] TEXT".
inline std::vector<std::string> Lines(const Log::Capture& log) {
    std::vector<std::string> lines;
    for (const Log::Entry& entry : log.Entries()) {
        const char* level = entry.level == Log::Level::Info      ? "[info] "
                            : entry.level == Log::Level::Warning ? "[warning] "
                                                                 : "[error] ";
        lines.push_back(level + entry.text);
    }
    return lines;
}
