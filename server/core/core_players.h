// Players and who they are: creating one, opening a session with its secret, checking a
// session's token, renaming, and link codes that give a second device the same player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/core/core.h"

/// A player's id and a secret that opens sessions for them; the secret is kept only hashed.
struct Credentials {
    std::string playerId;
    std::string secret;
};

/// A session token and how long it lasts.
struct SessionGrant {
    std::string token;
    std::int64_t expiresInS = 0;
};

/// A one-use link code and how long it lasts.
struct LinkCodeGrant {
    std::string code;
    std::int64_t expiresInS = 0;
};

/// Creates a player with a checked display name.
Credentials CreatePlayer(Core& core, const std::string& name);

/// Opens a session for the player whose secret this is; Unauthorized when it is not.
SessionGrant OpenSession(Core& core, const std::string& playerId, const std::string& secret);

/// The player of a live session; Unauthorized for an unknown or expired token.
std::string Authenticate(Core& core, const std::string& token);

/// A player as they see themselves: their name and where they stand on each board.
struct PlayerProfile {
    std::string name;
    std::vector<PlayerBoard> boards;
};

/// The caller's own profile.
PlayerProfile ProfileOf(Core& core, const std::string& playerId);

/// Sets the player's checked display name.
void RenamePlayer(Core& core, const std::string& playerId, const std::string& name);

/// A new link code for the player, in place of any earlier one.
LinkCodeGrant CreateLinkCode(Core& core, const std::string& playerId);

/// Uses up a link code: a new secret of the code's player, for the device that typed it.
/// NotFound for a code that is unknown, used or expired.
Credentials RedeemLinkCode(Core& core, const std::string& normalizedCode);
