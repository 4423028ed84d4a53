// Base64 (RFC 4648, with padding) for the bytes that travel in JSON: saved games, covers, replays.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

/// The bytes in the standard alphabet, padded with '='.
std::string EncodeBase64(std::span<const std::uint8_t> bytes);

/// The bytes of a padded standard-alphabet text; nullopt for anything else (white space,
/// a missing or stray '=', bits left over in the last symbol).
std::optional<Bytes> DecodeBase64(std::string_view text);
