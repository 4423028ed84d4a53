// The per-player request rate: a token bucket per player, refilled at a steady rate up to a
// burst. It lives in the server process; each process behind a load balancer keeps its own.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/core/core.h"

class RateLimiter {
public:
    /// perSecond requests a second on average, up to burst at once; now gives microseconds.
    RateLimiter(double perSecond, double burst, Clock now);

    /// Takes one request from the key's bucket: 0 when it may go ahead, else the whole seconds
    /// (at least 1) until the bucket holds a request again.
    int Take(const std::string& key);

private:
    struct Bucket {
        double tokens;
        std::int64_t atUs;  // when tokens was last brought up to date
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
        std::size_t sweepAt = 1024;  // the size that starts the next sweep of full buckets
    };

    const double perSecond_;
    const double burst_;
    const Clock now_;
    std::array<Shard, 16> shards_;  // a lock per shard, so that players seldom wait for each other
};
