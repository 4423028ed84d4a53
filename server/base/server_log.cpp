/*
 * Writes time-stamped UTC lines to standard error, with Info and Error differing only in the level
 * word passed to Write.
 */
#include "server/base/server_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

std::mutex gLogMutex;

void Write(const char* level, std::string_view text) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // Held over the print and the flush, so that lines from different threads do not mix.
    std::lock_guard lock(gLogMutex);
    // The view need not end in a NUL, so its length is given.
    std::fprintf(stderr, "%s %s %.*s\n", stamp, level, static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

}  // namespace

namespace ServerLog {
void Info(std::string_view text) { Write("info", text); }
void Error(std::string_view text) { Write("error", text); }
}  // namespace ServerLog
