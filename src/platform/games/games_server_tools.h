// The account commands of the command line, against the games server: a link code for a second
// device, the link itself, the player's view as JSON, and a board entry's replay. Each waits for the server:
// for the command line, never for the game thread.
#pragma once

#include <filesystem>
#include <string>

#include "platform/games/games_server_api.h"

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

/// The first rank a board entry's replay can be fetched by: the server's top goes no further.
inline constexpr int kDeepestWatchedRank = 100;

/// The replay kept with the entry of rank `rank` (1 to kDeepestWatchedRank) of a board: its bytes
/// as output (a replay file, not read yet), or why there are none: no such board, no entry at
/// that rank, no replay with it, a server out of reach. Asks nobody's account.
GamesToolResult FetchBoardReplay(const GamesServerUrl& url, const std::string& board, int rank);
