/*
 * Turns typed text or a number into a player name, refusing text whose check reports a problem.
 */
#include "platform/games/player_name.h"

#include <cstdio>

#include "platform/base/display_name.h"

std::optional<std::string> CleanPlayerName(std::string_view typed) {
    DisplayName checked = CheckDisplayName(TrimDisplayName(typed));
    if (!checked.problem.empty()) return std::nullopt;
    return std::move(checked.name);
}

std::string GeneratedPlayerName(unsigned number) {
    char digits[8];
    // The remainder keeps the last four digits, zero-padded: 120007 gives 0007.
    std::snprintf(digits, sizeof digits, "%04u", number % 10000);
    return std::string("Pilot-") + digits;
}
