// Walking UTF-8 text a character (code point) at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The code point at `at`, moving past it; nothing (and `at` left alone) when the bytes there are
/// not UTF-8 in its shortest form.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at);
/// Whether the character cannot be shown in a line of text a player typed: a control, a line or
/// paragraph separator, a bidirectional control, a byte-order mark.
bool IsUnprintable(char32_t c);
/// How many characters the text holds; a broken byte counts as one.
std::size_t Utf8Characters(std::string_view text);
/// The text without its last character (a whole UTF-8 sequence).
std::string DropLastCharacter(std::string_view text);
