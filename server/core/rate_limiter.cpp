#include "server/core/rate_limiter.h"

#include <algorithm>
#include <cmath>
#include <functional>

RateLimiter::RateLimiter(double perSecond, double burst, Clock now)
    : perSecond_(perSecond), burst_(std::max(1.0, burst)), now_(std::move(now)) {}

int RateLimiter::Take(const std::string& key) {
    const std::int64_t now = now_();
    Shard& shard = shards_[std::hash<std::string>{}(key) % shards_.size()];
    std::lock_guard lock(shard.mutex);
    const auto refilled = [&](const Bucket& bucket) {
        return std::min(burst_, bucket.tokens + perSecond_ * static_cast<double>(now - bucket.atUs) / 1e6);
    };
    if (shard.buckets.size() >= shard.sweepAt) {
        // A bucket that has filled up again is the same as none: forget it.
        std::erase_if(shard.buckets, [&](const auto& entry) { return refilled(entry.second) >= burst_; });
        shard.sweepAt = std::max<std::size_t>(1024, shard.buckets.size() * 2);
    }
    auto [found, added] = shard.buckets.try_emplace(key, Bucket{burst_, now});
    Bucket& bucket = found->second;
    bucket.tokens = refilled(bucket);
    bucket.atUs = now;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return 0;
    }
    return std::max(1, static_cast<int>(std::ceil((1.0 - bucket.tokens) / perSecond_)));
}
