// The account commands of the command line, against the games server: a link code for a second
// device, the link itself, and the player's view as JSON. Each waits for the server: for the
// command line, never for the game thread.
#pragma once

#include <filesystem>
#include <string>

#include "platform/games_server_api.h"

/// What a command came to: what it prints, or why it could not do its job (one line).
struct GamesToolResult {
    std::string output;
    std::string error;
    bool Ok() const { return error.empty(); }
};

/// A one-time code (valid 10 minutes) that makes another data folder the player of dataDir. The
/// output's last line is the code alone.
GamesToolResult RequestLinkCode(const GamesServerUrl& url, const std::filesystem::path& dataDir);

/// Makes dataDir the player a link code names: its account.json takes a new secret of that
/// player. An account of another player that was there is kept aside (account.json.unlinked).
/// The caller holds the data folder's lock.
GamesToolResult LinkDataFolder(const GamesServerUrl& url, const std::string& code, const std::filesystem::path& dataDir);

/// The signed-in player's view as one compact JSON object, in the form of the local service's
/// dump: {"leaderboards":{ID:{"best":N,"submissions":N}},"achievements":{ID:{"reports":N}},
/// "savedGames":{NAME:{"data":TEXT,"description":TEXT,"playedTimeMs":N,"hasCover":BOOL}}}. The
/// server keeps no count of submissions: they are this data folder's own. Changes nothing.
GamesToolResult DumpServerGames(const GamesServerUrl& url, const std::filesystem::path& dataDir);
