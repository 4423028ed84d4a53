// GET /v1/saved-games, GET and PUT /v1/saved-games/NAME.
#include "server/api/api.h"
#include "server/api/requests.h"
#include "server/core/core_saved_games.h"

namespace {

// Both routes with a name in the path go through this, so a name of the wrong form is refused
// before the core sees it.
std::string NameOf(Call& call) {
    std::string name = call.PathPart(1);
    if (!IsSavedGameName(name))
        throw Refusal(RefusalKind::BadRequest,
                      "a saved game's name is 1 to 64 letters, digits, '.', '_' or '-'");
    return name;
}

// The whole saved game with its bytes in base64. It is the answer to a load and also part of a
// conflict's answer, so a client reads both the same way.
OrderedJson Copy(const SavedGame& game) {
    return {{"data", EncodeBase64(game.data)},
            {"description", game.description},
            {"playedTimeMs", game.playedTimeMs},
            {"cover", EncodeBase64(game.cover)},
            {"version", game.version}};
}

// HTTP wants an entity tag in double quotes, so version 7 is sent as "7" with the quotes. The
// reply is taken by value, changed and handed back, so calls can wrap one another.
Reply WithVersionTag(Reply reply, std::int64_t version) {
    std::string tag = std::to_string(version);
    tag.insert(tag.begin(), '"');
    tag.push_back('"');
    reply.headers.emplace_back("ETag", std::move(tag));
    return reply;
}

}  // namespace

std::vector<Route> SavedGameRoutes() {
    return {
        {"GET", "/v1/saved-games", "/v1/saved-games", Caller::Player, 0,
         [](Call& call) {
             OrderedJson list = OrderedJson::array();
             for (const auto& game : SavedGamesOf(call.core(), call.player))
                 list.push_back({{"name", game.name},
                                 {"description", game.description},
                                 {"playedTimeMs", game.playedTimeMs},
                                 {"hasCover", game.hasCover},
                                 {"version", game.version}});
             return Reply::Json({{"savedGames", std::move(list)}});
         }},
        {"GET", R"(/v1/saved-games/([^/]+))", "/v1/saved-games/{name}", Caller::Player, 0,
         [](Call& call) {
             const SavedGame game = LoadSavedGame(call.core(), call.player, NameOf(call));
             return WithVersionTag(Reply::Json(Copy(game)), game.version);
         }},
        {"PUT", R"(/v1/saved-games/([^/]+))", "/v1/saved-games/{name}", Caller::Player,
         Limits::kSavedGameBody,
         [](Call& call) {
             const std::string name = NameOf(call);
             const auto ifMatch = call.request.Header("If-Match");
             // Without the header there is no telling which version the client started from, and a
             // write could silently replace a newer save.
             if (!ifMatch)
                 throw Refusal(RefusalKind::PreconditionRequired,
                               "a saved-game write names the version it is based on in If-Match");
             const std::int64_t basedOn = ReadIfMatch(*ifMatch);
             const SavedGameRequest request = ReadSavedGameRequest(call.request.body);
             call.RequireSelf(request.playerId);
             // The body may repeat the version but not contradict the header: with 5 in If-Match,
             // a body with version 5 or none goes on, and one with 4 is refused.
             if (request.version && *request.version != basedOn)
                 throw Refusal(RefusalKind::BadRequest, "the body's version is not the one in If-Match");
             const SavedGameWriteOutcome outcome =
                 WriteSavedGame(call.core(), call.player, name, basedOn, request.write);
             // A stale write is answered here instead of thrown, because the answer must also
             // carry the stored copy. If the client wrote on 5 and the store is at 7, it gets
             // version 7's data and tag, merges, and writes again based on 7.
             if (!outcome.written) {
                 const Refusal stale(RefusalKind::Conflict, "the saved game is at version " +
                                                                std::to_string(outcome.current.version) +
                                                                "; merge with this copy and write again");
                 return WithVersionTag(RefusalReply(stale, Copy(outcome.current)), outcome.current.version);
             }
             // The new version goes out as the tag too, so the client can base its next write on
             // it without loading the game again.
             return WithVersionTag(Reply::Json({{"version", outcome.version}}), outcome.version);
         }},
    };
}
