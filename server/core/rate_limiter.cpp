/*
 * Keeps token buckets that are refilled on demand: no timer runs, and a bucket's tokens follow
 * from the time since it was last touched. The key's hash picks a shard, whose mutex is held for
 * the rest of Take.
 */
#include "server/core/rate_limiter.h"

#include <algorithm>
#include <cmath>
#include <functional>

MemoryBuckets::MemoryBuckets(Clock now) : now_(std::move(now)) {}

int MemoryBuckets::Take(const std::string& key, const RateRule& rule, bool take) {
    const std::int64_t now = now_();
    const double burst = std::max(1.0, rule.burst);
    Shard& shard = shards_[std::hash<std::string>{}(key) % shards_.size()];
    std::lock_guard lock(shard.mutex);
    const auto refilled = [&](const Bucket& bucket) {
        return std::min(std::max(1.0, bucket.rule.burst),
                        bucket.tokens + bucket.rule.perSecond * static_cast<double>(now - bucket.atUs) / 1e6);
    };
    if (shard.buckets.size() >= shard.sweepAt) {
        // A bucket that has filled up again is the same as none: forget it.
        std::erase_if(shard.buckets, [&](const auto& entry) {
            return refilled(entry.second) >= std::max(1.0, entry.second.rule.burst);
        });
        // Doubling what survived spaces the sweeps out: 3000 buckets left put the next one at
        // 6000.
        shard.sweepAt = std::max<std::size_t>(1024, shard.buckets.size() * 2);
    }
    auto [found, added] = shard.buckets.try_emplace(key, Bucket{burst, now, rule});
    Bucket& bucket = found->second;
    // Time already passed is refilled under the bucket's former rule, then capped by the new
    // burst.
    bucket.tokens = std::min(burst, refilled(bucket));
    bucket.atUs = now;
    bucket.rule = rule;
    if (bucket.tokens >= 1.0) {
        if (take) bucket.tokens -= 1.0;
        return 0;
    }
    // With 0.25 tokens at 0.5 a second, 0.75 are lacking: 1.5 seconds, answered as 2.
    return std::max(1, static_cast<int>(std::ceil((1.0 - bucket.tokens) / rule.perSecond)));
}

// own_ is declared before store_, so the buckets exist when store_ binds to them.
RateLimiter::RateLimiter(double perSecond, double burst, Clock now)
    : rule_{perSecond, burst}, own_(std::make_unique<MemoryBuckets>(std::move(now))), store_(*own_) {}

RateLimiter::RateLimiter(const RateRule& rule, TokenBuckets& store, std::string kind)
    : rule_(rule), store_(store), kind_(std::move(kind)) {}
