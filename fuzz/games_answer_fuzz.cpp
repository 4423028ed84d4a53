// Fuzzes what the game reads from the games server and the player's own files about it: the
// server's answers (a board's entries, a saved game's copy, the achievements), account.json, a
// games server's URL, base64 and a typed player name. The first byte picks the reader, the rest
// is its input. A reader either refuses or gives values that keep its promises.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/utf8.h"
#include "platform/games/games_account.h"
#include "platform/games/games_server_api.h"
#include "platform/games/player_name.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    const Json body = ParseJson(text).value_or(Json());
    switch (bytes[0] % 7) {
        case 0:
            for (const LeaderboardEntry& entry : GamesWire::ReadEntries(body, "me")) (void)entry;
            break;
        case 1:
            if (auto copy = GamesWire::ReadSavedGameCopy(body)) Check(copy->playedTimeMs >= 0);
            break;
        case 2:
            for (const AchievementState& state : GamesWire::ReadAchievements(body))
                Check(state.percent >= 0 && state.percent <= 100);
            break;
        case 3:
            if (auto account = ParseGamesAccount(text))
                Check(account->playerId.size() == 32 && account->secret.size() == 43);
            break;
        case 4:
            if (auto url = GamesServerUrl::Parse(text)) {
                Check(!url->host.empty() && url->port >= 1 && url->port <= 65535);
                Check(GamesServerUrl::Parse(url->Text()).has_value());
            }
            break;
        case 5:
            if (auto decoded = GamesWire::DecodeBase64(text)) Check(GamesWire::EncodeBase64(*decoded) == text);
            break;
        case 6:
            if (auto name = CleanPlayerName(text)) {
                Check(CleanPlayerName(*name) == name);
                Check(Utf8Characters(*name) >= 1 && Utf8Characters(*name) <= kPlayerNameCharacters);
            }
            break;
    }
    return 0;
}
