// The name a player is shown by to others: what any games service takes, and a fresh one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The longest name, in characters.
inline constexpr std::size_t kPlayerNameCharacters = 24;

/// The typed name as a service keeps it: spaces at either end dropped; nothing when what is left
/// is empty, longer than kPlayerNameCharacters characters, not UTF-8, or holds a character that
/// cannot be shown (a control, a line or paragraph separator, a bidirectional control, a
/// byte-order mark).
std::optional<std::string> CleanPlayerName(std::string_view typed);

/// A new player's name: "Pilot-" and four digits from the number, "Pilot-4821".
std::string GeneratedPlayerName(unsigned number);
