// POST /v1/players, POST /v1/sessions, GET and PATCH /v1/players/me,
// POST /v1/players/me/link-codes, POST /v1/link.
#include "server/api/api.h"
#include "server/api/requests.h"
#include "server/core/core_players.h"

std::vector<Route> PlayerRoutes() {
    return {
        {"POST", "/v1/players", "/v1/players", Caller::Anyone, Limits::kSmallBody,
         [](Call& call) {
             // Counted before the body is read, so a malformed request spends the address's
             // allowance as well.
             call.api.door.CreatePlayer(call.Client());
             const NameRequest request = ReadNameRequest(call.request.body);
             // The reader is shared with PATCH /v1/players/me, where the body may name the caller.
             // Here there is no player yet, so the member is refused as unknown.
             if (request.playerId) throw Refusal(RefusalKind::BadRequest, "unknown member \"playerId\"");
             const Credentials created = CreatePlayer(call.core(), request.name);
             return Reply::Json({{"playerId", created.playerId}, {"secret", created.secret}}, 201);
         }},
        {"POST", "/v1/sessions", "/v1/sessions", Caller::Anyone, Limits::kSmallBody,
         [](Call& call) {
             // Counted for the address that asks, never for the player it names, so that no one
             // else's wrong secrets can keep the owner out.
             call.api.door.OpenSession(call.Client());
             // Read outside the try: a malformed body has been counted as an attempt to open a
             // session, but does not count as a wrong secret.
             const SessionRequest request = ReadSessionRequest(call.request.body);
             try {
                 const SessionGrant session = OpenSession(call.core(), request.playerId, request.secret);
                 return Reply::Json({{"token", session.token}, {"expiresInS", session.expiresInS}});
             } catch (const Refusal& refusal) {
                 // Only Unauthorized counts against the address. Other refusals pass through
                 // uncounted, and an exception that is not a Refusal is not caught here.
                 if (refusal.Kind() == RefusalKind::Unauthorized) call.api.door.WrongSecret(call.Client());
                 // A bare throw passes on the same refusal, so the Router answers it as if it had
                 // not been caught.
                 throw;
             }
         }},
        {"GET", "/v1/players/me", "/v1/players/me", Caller::Player, 0,
         [](Call& call) {
             const PlayerProfile profile = ProfileOf(call.core(), call.player);
             // An object keyed by board id, not a list; a player with no boards gets {}.
             OrderedJson boards = OrderedJson::object();
             for (const auto& board : profile.boards)
                 boards[board.board] = {{"best", board.best}, {"rank", board.rank}};
             return Reply::Json(
                 {{"playerId", call.player}, {"name", profile.name}, {"leaderboards", std::move(boards)}});
         }},
        {"PATCH", "/v1/players/me", "/v1/players/me", Caller::Player, Limits::kSmallBody,
         [](Call& call) {
             const NameRequest request = ReadNameRequest(call.request.body);
             // Must come before the rename, so that a body naming another player changes nothing.
             call.RequireSelf(request.playerId);
             RenamePlayer(call.core(), call.player, request.name);
             return Reply::Json({{"playerId", call.player}, {"name", request.name}});
         }},
        {"POST", "/v1/players/me/link-codes", "/v1/players/me/link-codes", Caller::Player, Limits::kSmallBody,
         [](Call& call) {
             // The body is not read: the session alone says whose code this is.
             const LinkCodeGrant grant = CreateLinkCode(call.core(), call.player);
             return Reply::Json({{"code", grant.code}, {"expiresInS", grant.expiresInS}}, 201);
         }},
        {"POST", "/v1/link", "/v1/link", Caller::Anyone, Limits::kSmallBody,
         [](Call& call) {
             // Taken before the code is looked at, so wrong codes spend the allowance just as
             // right ones do, both the address's own and the one shared by all.
             call.api.door.RedeemLinkCode(call.Client());
             const LinkRequest request = ReadLinkRequest(call.request.body);
             const Credentials linked = RedeemLinkCode(call.core(), request.code);
             return Reply::Json({{"playerId", linked.playerId}, {"secret", linked.secret}});
         }},
    };
}
