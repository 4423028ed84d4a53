#include "platform/games/player_name.h"

#include <cstdio>

#include "platform/base/utf8.h"

std::optional<std::string> CleanPlayerName(std::string_view typed) {
    while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
    std::size_t at = 0, characters = 0;
    while (at < typed.size()) {
        const auto c = NextCodePoint(typed, at);
        if (!c || IsUnprintable(*c)) return std::nullopt;
        ++characters;
    }
    if (characters == 0 || characters > kPlayerNameCharacters) return std::nullopt;
    return std::string(typed);
}

std::string GeneratedPlayerName(unsigned number) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04u", number % 10000);
    return std::string("Pilot-") + digits;
}

