/*
 * Turns secrets, tokens and link codes into players. Each of them goes back to the caller in clear
 * and to the storage as a hash, so a later lookup hashes what the caller sent. OpenSession trades
 * a player's secret for a session, and Authenticate resolves that session's token, first in
 * core.sessions and then in the storage. Settings hold lifetimes in seconds, while stored times
 * are microseconds.
 */
#include "server/core/core_players.h"

#include "server/core/refusal.h"
#include "server/core/secrets.h"

namespace {

std::int64_t Microseconds(std::chrono::seconds s) { return std::chrono::microseconds(s).count(); }

}  // namespace

Credentials CreatePlayer(Core& core, const std::string& name) {
    Credentials created{NewPlayerId(), NewSecret()};
    core.storage.CreatePlayer(created.playerId, name, HashCredential(created.secret), core.now());
    return created;
}

SessionGrant OpenSession(Core& core, const std::string& playerId, const std::string& secret) {
    if (!core.storage.HasCredential(playerId, HashCredential(secret)))
        throw Refusal(RefusalKind::Unauthorized, "unknown player or wrong secret");
    SessionGrant grant{NewSecret(), core.settings.sessionLifetime.count()};
    const std::int64_t now = core.now();
    core.storage.AddSession(HashCredential(grant.token), playerId, now + Microseconds(core.settings.sessionLifetime),
                            now);
    return grant;
}

std::string Authenticate(Core& core, const std::string& token) {
    const std::string tokenHash = HashCredential(token);
    auto session = core.sessions.Find(tokenHash);
    if (!session) {
        session = core.storage.FindSession(tokenHash);
        if (!session) throw Refusal(RefusalKind::Unauthorized, "unknown session");
        core.sessions.Keep(tokenHash, *session);
    }
    // Checked for kept sessions too, since the cache does not look at expiry; the session is
    // refused from the very microsecond it ends.
    if (session->expiresAtUs <= core.now()) throw Refusal(RefusalKind::Unauthorized, "the session has expired");
    return session->playerId;
}

PlayerProfile ProfileOf(Core& core, const std::string& playerId) {
    auto name = core.storage.PlayerName(playerId);
    if (!name) throw Refusal(RefusalKind::NotFound, "no such player");
    return {*name, core.storage.BoardsOf(playerId)};
}

void RenamePlayer(Core& core, const std::string& playerId, const std::string& name) {
    core.storage.RenamePlayer(playerId, name);
    // After the store has the new name, not before: a top read in between could otherwise be kept
    // with the old name under the new generation.
    core.tops.ChangedAll();
}

LinkCodeGrant CreateLinkCode(Core& core, const std::string& playerId) {
    LinkCodeGrant grant{NewLinkCode(), core.settings.linkCodeLifetime.count()};
    core.storage.ReplaceLinkCode(playerId, HashCredential(grant.code),
                                 core.now() + Microseconds(core.settings.linkCodeLifetime));
    return grant;
}

Credentials RedeemLinkCode(Core& core, const std::string& normalizedCode) {
    Credentials linked{"", NewSecret()};
    // The new secret's hash goes in together with the code, so the secret works only if the code
    // was accepted; on a refusal it is simply dropped.
    auto playerId = core.storage.RedeemLinkCode(HashCredential(normalizedCode), HashCredential(linked.secret),
                                                core.now());
    if (!playerId) throw Refusal(RefusalKind::NotFound, "no such link code, or it has expired or been used");
    linked.playerId = *playerId;
    return linked;
}
