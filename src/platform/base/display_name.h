// The rule for a name other players see, one for the game's name field and the games server:
// valid UTF-8 in Unicode's composed normal form (NFC), 1 to 24 characters, something in it to
// see, no space at either end, and none of the characters that show nothing or cannot be
// shown: controls, format characters (zero-width spaces and joiners, bidirectional controls,
// the byte-order mark), default-ignorable fillers, line and paragraph separators, private-use,
// unassigned and non-characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// The longest name, in characters (code points, after NFC).
inline constexpr std::size_t kDisplayNameCharacters = 24;

/// A name checked: the form it is kept in, or why it is refused.
struct DisplayName {
    std::string name;     // the name in NFC, when it is taken
    std::string problem;  // empty when it is taken; else a sentence for the log or the answer
};

/// Checks the name as it is (spaces at the ends are refused, not dropped).
DisplayName CheckDisplayName(std::string_view name);

/// The text without white space (any Unicode space separator, and ASCII's) at either end, as a
/// name field keeps what was typed.
std::string_view TrimDisplayName(std::string_view typed);
