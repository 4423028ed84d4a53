// The name a player is shown by to others: what any games service takes, and a fresh one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/display_name.h"

/// The longest name, in characters.
inline constexpr std::size_t kPlayerNameCharacters = kDisplayNameCharacters;

/// The typed name as a service keeps it: spaces (any Unicode space) at either end dropped, and
/// the rest in NFC; nothing when that breaks the display-name rule (display_name.h).
std::optional<std::string> CleanPlayerName(std::string_view typed);

/// A new player's name: "Pilot-" and four digits from the number, "Pilot-4821".
std::string GeneratedPlayerName(unsigned number);
