// PUT /v1/players/me/flights/LEVEL/DIFFICULTY, GET /v1/leaderboards/ID/leader/flights/LEVEL/DIFFICULTY.
#include <charconv>

#include "server/api/api.h"
#include "server/api/requests.h"
#include "server/core/core_flights.h"
#include "server/core/secrets.h"

namespace {

int LevelOf(const std::string& text) {
    int level = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
    // from_chars stops at the first character that is no digit, so the end check refuses "12x".
    // The size and leading-zero checks leave one spelling for each level: "7" passes, "07" and
    // "007" do not. A minus sign parses, and the range check then refuses the number. Empty text
    // already fails as a parse error.
    if (error != std::errc() || end != text.data() + text.size() || text.size() > 2 || text[0] == '0' ||
        level < FlightLimits::kFirstLevel || level > FlightLimits::kLastLevel)
        throw Refusal(RefusalKind::BadRequest, "the level is not a number from 1 to 48");
    return level;
}

std::string DifficultyOf(const std::string& text) {
    // The match is exact, case included: "easy" is refused.
    if (text != "EASY" && text != "NORMAL")
        throw Refusal(RefusalKind::BadRequest, "the difficulty is not EASY or NORMAL");
    return text;
}

/// {"replay"[,"playerId"]}: the replay's bytes, at most a replay's limit.
Bytes ReadFlightBody(Call& call) {
    auto parsed = ParseJson(call.request.body);
    if (!parsed || !parsed->is_object())
        throw Refusal(RefusalKind::BadRequest, "the body is not a JSON object");
    std::optional<std::string> playerId;
    // Members are checked by name, so a misspelt one is refused instead of ignored. A "playerId"
    // that is not a string misses the first branch and is refused in the second as an unknown
    // member.
    for (const auto& [key, value] : parsed->items()) {
        if (key == "playerId" && value.is_string()) {
            playerId = value.get<std::string>();
            if (!IsPlayerIdForm(*playerId))
                throw Refusal(RefusalKind::BadRequest, "\"playerId\" is not a player id");
        } else if (key != "replay") {
            throw Refusal(RefusalKind::BadRequest, "unknown member \"" + key + "\"");
        }
    }
    call.RequireSelf(playerId);
    auto replay = parsed->find("replay");
    if (replay == parsed->end() || !replay->is_string())
        throw Refusal(RefusalKind::BadRequest, "\"replay\" is missing");
    // A reference into the parsed document, which spares a copy of a large string; it holds only
    // while `parsed` lives.
    const std::string& text = replay->get_ref<const std::string&>();
    // Base64 takes 4 characters for each 3 bytes, rounded up: a limit of 10 bytes would allow (10
    // + 2) / 3 * 4 = 16 characters. Checking the text first keeps an oversized replay from being
    // decoded at all.
    if (text.size() > (Limits::kReplayBytes + 2) / 3 * 4)
        throw Refusal(RefusalKind::BadRequest, "\"replay\" is too large");
    std::optional<Bytes> bytes = DecodeBase64(text);
    if (!bytes) throw Refusal(RefusalKind::BadRequest, "\"replay\" is not base64");
    // The rounding above can let through up to two bytes too many (16 characters can hold 12 bytes
    // against a limit of 10), so the decoded size is checked exactly.
    if (bytes->empty() || bytes->size() > Limits::kReplayBytes)
        throw Refusal(RefusalKind::BadRequest, "\"replay\" is empty or too large");
    return *bytes;
}

}  // namespace

std::vector<Route> FlightRoutes() {
    return {
        {"PUT", R"(/v1/players/me/flights/([^/]+)/([^/]+))", "/v1/players/me/flights/{level}/{difficulty}",
         Caller::Player, Limits::kScoreBody,
         [](Call& call) {
             const int level = LevelOf(call.PathPart(1));
             const std::string difficulty = DifficultyOf(call.PathPart(2));
             // The path's level and difficulty are checked by now, so a bad path is refused before
             // the body is parsed. The body is read in full before KeepFlight starts.
             const bool kept = KeepFlight(call.core(), call.player, level, difficulty, ReadFlightBody(call));
             return Reply::Json({{"level", level}, {"difficulty", difficulty}, {"kept", kept}});
         }},
        {"GET", R"(/v1/leaderboards/([^/]+)/leader/flights/([^/]+)/([^/]+))",
         "/v1/leaderboards/{id}/leader/flights/{level}/{difficulty}", Caller::Anyone, 0,
         [](Call& call) {
             const Board* board = call.core().catalog.FindBoard(call.PathPart(1));
             if (!board) throw Refusal(RefusalKind::NotFound, "no such leaderboard");
             const int level = LevelOf(call.PathPart(2));
             const std::string difficulty = DifficultyOf(call.PathPart(3));
             const KeptFlight flight = LeaderFlight(call.core(), *board, level, difficulty);
             return Reply::Json({{"playerId", flight.playerId}, {"replay", EncodeBase64(flight.replay)}});
         }},
    };
}
