/*
 * Truncates the system clock's time since its epoch to whole microseconds.
 */
#include "server/core/core.h"

std::int64_t SystemNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
