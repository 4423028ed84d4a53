// The limits on the calls anyone may make without a session: creating a player, redeeming a
// link code, opening a session. Each is counted per client address and in all, and a wrong
// secret is counted against the address that sent it, never against the player it names: the
// owner, with the right secret, is never locked out by someone else's failures.
#pragma once

#include <string>

#include "server/core/rate_limiter.h"

/// The rules, as the options set them (--limit KIND=PER_MINUTE[,BURST]).
struct DoorRules {
    RateRule players{10.0 / 60, 20};       // players created from one address
    RateRule playersAll{20, 200};          // players created in all
    RateRule links{10.0 / 60, 10};         // link codes tried from one address
    RateRule linksAll{10, 100};            // link codes tried in all
    RateRule sessions{2, 60};              // sessions opened from one address
    RateRule sessionsAll{500, 1000};       // sessions opened in all
    RateRule wrongSecrets{10.0 / 60, 20};  // wrong secrets from one address
};

class DoorLimits {
public:
    /// The buckets live in the store, so that server processes sharing it share the limits.
    DoorLimits(const DoorRules& rules, TokenBuckets& store);

    /// Each refuses (TooManyRequests, with the wait) a call from the client address over a
    /// limit, and otherwise counts it. `address` is the client key (ClientKey).
    void CreatePlayer(const std::string& address);
    void RedeemLinkCode(const std::string& address);
    /// Also refuses an address whose wrong secrets are over their limit, before any is checked.
    void OpenSession(const std::string& address);

    /// Counts a wrong secret (or an unknown player) against the address that sent it.
    void WrongSecret(const std::string& address);

private:
    static void Take(RateLimiter& perAddress, RateLimiter& inAll, const std::string& address);

    RateLimiter players_, playersAll_, links_, linksAll_, sessions_, sessionsAll_, wrongSecrets_;
};
