// The server's random credentials: player ids, secrets, session tokens and link codes, and the
// one-way hash under which the secret ones are kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// A new player id: 128 random bits as 32 lowercase hex digits.
std::string NewPlayerId();
/// A new player secret or session token: 256 random bits as 43 URL-safe base64 symbols.
std::string NewSecret();
/// A new link code: 50 random bits as ten symbols of Crockford's base 32, "XXXXX-XXXXX".
std::string NewLinkCode();

/// Whether the text has the form of a player id (it may still name nobody).
bool IsPlayerIdForm(std::string_view text);
/// Whether the text has the form of a secret or a token.
bool IsSecretForm(std::string_view text);
/// The code's ten symbols as NewLinkCode writes them, from what a player may type: any case,
/// with or without the dash and spaces, O for 0 and I or L for 1. nullopt when it is no code.
std::optional<std::string> NormalizeLinkCode(std::string_view typed);

/// SHA-256 of the text in hex: how secrets, tokens and link codes are stored and looked up.
std::string HashCredential(std::string_view text);
