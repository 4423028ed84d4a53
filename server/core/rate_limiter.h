// Request rates as token buckets: a bucket a key (a player, a client address, "all"), refilled
// at a steady rate up to a burst. Where the buckets are kept is a TokenBuckets: in this process
// (MemoryBuckets), or in a store that every server process behind a balancer shares.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/core/core.h"

/// A bucket's rule: perSecond tokens a second on average, up to burst at once.
struct RateRule {
    double perSecond = 1;
    double burst = 1;
};

/// Where the buckets are kept.
class TokenBuckets {
public:
    virtual ~TokenBuckets() = default;
    /// Brings the key's bucket up to date under the rule and, when `take`, takes a token from
    /// it if it holds one: 0 when it held one, else the whole seconds (at least 1) until it
    /// will. A key never seen is a full bucket.
    virtual int Take(const std::string& key, const RateRule& rule, bool take) = 0;
};

/// Buckets in this process's memory; a bucket that has filled up again is forgotten.
class MemoryBuckets final : public TokenBuckets {
public:
    /// now gives microseconds.
    explicit MemoryBuckets(Clock now);

    int Take(const std::string& key, const RateRule& rule, bool take) override;

private:
    struct Bucket {
        double tokens;
        std::int64_t atUs;  // when tokens was last brought up to date
        RateRule rule;      // the one it was last taken under, to tell when it is full again
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
        std::size_t sweepAt = 1024;  // the size that starts the next sweep of full buckets
    };

    const Clock now_;
    std::array<Shard, 16> shards_;  // a lock per shard, so that keys seldom wait for each other
};

/// One rule over buckets of one kind: the keys are prefixed with the kind, so that limiters of
/// different kinds can share a store.
class RateLimiter {
public:
    /// perSecond requests a second on average, up to burst at once, in buckets of its own in
    /// memory; now gives microseconds.
    RateLimiter(double perSecond, double burst, Clock now);
    /// The rule over the store's buckets whose keys begin with `kind`.
    RateLimiter(const RateRule& rule, TokenBuckets& store, std::string kind);

    /// Takes one request from the key's bucket: 0 when it may go ahead, else the whole seconds
    /// (at least 1) until the bucket holds a request again.
    int Take(const std::string& key) { return store_.Take(kind_ + key, rule_, true); }
    /// The same answer as Take, taking nothing.
    int Wait(const std::string& key) { return store_.Take(kind_ + key, rule_, false); }

    const RateRule& Rule() const { return rule_; }

private:
    RateRule rule_;
    std::unique_ptr<MemoryBuckets> own_;  // when the buckets are the limiter's own
    TokenBuckets& store_;
    std::string kind_;
};
