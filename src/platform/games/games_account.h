// account.json in the data folder: who the player is on the games server. It holds the player's
// secret, so it is the player's alone (mode 0600), written whole or not at all, and never logged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/games/games_server_api.h"
#include "platform/store/store_writer.h"

/// What reading account.json came to.
struct GamesAccountRead {
    std::optional<GamesAccount> account;  ///< nothing: no file, or one that could not be used
    std::string problem;                  ///< why a file that is there could not be used
    std::filesystem::path keptAs;         ///< where a damaged file was moved to
};

/// The file's name in the data folder.
inline constexpr const char* kGamesAccountFile = "account.json";

/// The account in the text of account.json: {"playerId":ID,"secret":SECRET} with an id of 32
/// lowercase hex digits and a secret of 43 URL-safe base64 symbols; nothing for anything else.
std::optional<GamesAccount> ParseGamesAccount(std::string_view text);

/// Reads dataDir/account.json. With `mend`, a file that others may read is made the player's alone
/// first, and a damaged one (not the JSON of an account) is kept aside as account.json.corrupt
/// (.corrupt.2, ...); either way a damaged one reads as none, with the problem said. May wait for
/// the disk: not on the game thread.
GamesAccountRead ReadGamesAccount(const std::filesystem::path& dataDir, bool mend = true);

/// Writes dataDir/account.json whole (a temporary file renamed over the old one), readable and
/// writable by the player alone. May wait for the disk: not on the game thread.
StoreWriter::Result WriteGamesAccount(const std::filesystem::path& dataDir, const GamesAccount& account);

/// Moves dataDir/account.json aside before another player's takes its place, to
/// account.json.unlinked (.unlinked.2, ...), so that the player it named can still be reached.
/// Where it went (empty when there was none), or empty with error set.
std::filesystem::path KeepGamesAccountAside(const std::filesystem::path& dataDir, std::string& error);
