// POST /v1/leaderboards/ID/scores, GET /v1/leaderboards/ID/top, GET /v1/leaderboards/ID/around-me,
// GET /v1/leaderboards/ID/replays/PLAYER.
#include "server/api/api.h"
#include "server/api/requests.h"
#include "server/core/core_leaderboards.h"
#include "server/core/secrets.h"

namespace {

// Each pattern in this file captures the leaderboard's id first, so part 1 is the board in every
// handler here. The reference is to the catalog's entry, not to a copy, and is good only while the
// catalog keeps it.
const Board& BoardOf(Call& call) {
    const Board* board = call.core().catalog.FindBoard(call.PathPart(1));
    if (!board) throw Refusal(RefusalKind::NotFound, "no such leaderboard");
    return *board;
}

// Both listing routes answer through this, so their entries have the same members. The order is
// that of the vector, and no entries give an empty array, not null.
Reply Entries(const std::vector<BoardEntry>& entries) {
    OrderedJson list = OrderedJson::array();
    for (const auto& entry : entries)
        list.push_back({{"rank", entry.rank},
                        {"playerId", entry.playerId},
                        {"name", entry.name},
                        {"score", entry.score},
                        {"hasReplay", entry.hasReplay},
                        {"verified", entry.verified}});
    return Reply::Json({{"entries", std::move(list)}});
}

}  // namespace

std::vector<Route> LeaderboardRoutes() {
    return {
        {"POST", R"(/v1/leaderboards/([^/]+)/scores)", "/v1/leaderboards/{id}/scores", Caller::Player,
         Limits::kScoreBody,
         [](Call& call) {
             const Board& board = BoardOf(call);
             // Reading the score needs the board, so the board is found first and an unknown one
             // answers NotFound whatever the body holds.
             const ScoreRequest request = ReadScoreRequest(call.request.body, board);
             call.RequireSelf(request.playerId);
             // The score is submitted for the session's player; the body's playerId has only been
             // compared with it.
             const SubmissionResult result = SubmitScore(call.core(), board, call.player, request.score, request.replay);
             return Reply::Json({{"best", result.best}, {"rank", result.rank}, {"verified", result.verified}});
         }},
        {"GET", R"(/v1/leaderboards/([^/]+)/top)", "/v1/leaderboards/{id}/top", Caller::Anyone, 0,
         [](Call& call) {
             const Board& board = BoardOf(call);
             // Without a "limit" parameter ReadEntryLimit gets an empty optional, so the default
             // is its decision, here and in around-me.
             return Entries(TopOfBoard(call.core(), board, ReadEntryLimit(call.Query("limit"))));
         }},
        {"GET", R"(/v1/leaderboards/([^/]+)/around-me)", "/v1/leaderboards/{id}/around-me", Caller::Player, 0,
         [](Call& call) {
             const Board& board = BoardOf(call);
             return Entries(AroundPlayer(call.core(), board, call.player, ReadEntryLimit(call.Query("limit"))));
         }},
        {"GET", R"(/v1/leaderboards/([^/]+)/replays/([^/]+))", "/v1/leaderboards/{id}/replays/{player}",
         Caller::Anyone, 0,
         [](Call& call) {
             const Board& board = BoardOf(call);
             const std::string playerId = call.PathPart(2);
             // An id of the wrong form is answered as a player that does not exist, and the core
             // is not asked for it.
             if (!IsPlayerIdForm(playerId)) throw Refusal(RefusalKind::NotFound, "no such player");
             const Bytes replay = ReplayOfEntry(call.core(), board, playerId);
             // The replay is raw bytes, which a JSON string cannot carry as they are, hence the
             // base64.
             return Reply::Json({{"playerId", playerId}, {"replay", EncodeBase64(replay)}});
         }},
    };
}
