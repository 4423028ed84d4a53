/*
 * Guards the calls that need no session by taking from the address's bucket, then from the one all
 * addresses share, and throwing a refusal with the wait when either is spent. A session's caller
 * must use OpenSession before checking the secret and WrongSecret after a failure, since the first
 * reads what the second counts.
 */
#include "server/api/door_limits.h"

#include "server/core/refusal.h"

namespace {

[[noreturn]] void TooMany(int wait) {
    throw Refusal(RefusalKind::TooManyRequests, "too many requests; try again later", wait);
}

}  // namespace

DoorLimits::DoorLimits(const DoorRules& rules, TokenBuckets& store)
    : players_(rules.players, store, "players@"),
      playersAll_(rules.playersAll, store, "players*"),
      links_(rules.links, store, "links@"),
      linksAll_(rules.linksAll, store, "links*"),
      sessions_(rules.sessions, store, "sessions@"),
      sessionsAll_(rules.sessionsAll, store, "sessions*"),
      wrongSecrets_(rules.wrongSecrets, store, "wrong-secrets@") {}

void DoorLimits::Take(RateLimiter& perAddress, RateLimiter& inAll, const std::string& address) {
    // The address first: one client over its own limit does not spend everyone's.
    if (const int wait = perAddress.Take(address)) TooMany(wait);
    if (const int wait = inAll.Take("")) TooMany(wait);
}

void DoorLimits::CreatePlayer(const std::string& address) {
    Take(players_, playersAll_, address);
}

void DoorLimits::RedeemLinkCode(const std::string& address) {
    Take(links_, linksAll_, address);
}

void DoorLimits::OpenSession(const std::string& address) {
    // Asked first, so an address refused here spends nothing from the session buckets.
    if (const int wait = wrongSecrets_.Wait(address)) TooMany(wait);
    Take(sessions_, sessionsAll_, address);
}

void DoorLimits::WrongSecret(const std::string& address) {
    // The returned wait is dropped: this request is failing already, and the limit takes effect at
    // the address's next OpenSession.
    wrongSecrets_.Take(address);
}
