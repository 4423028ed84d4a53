// The per-player request rate on a clock of the test's own.
#include "server/core/rate_limiter.h"

#include <gtest/gtest.h>

namespace {

TEST(RateLimiter, TakesABurstThenTheSteadyRateAndTellsHowLongToWait) {
    std::int64_t nowUs = 1'000'000;
    RateLimiter limiter(2.0, 5.0, [&] { return nowUs; });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(limiter.Take("ann"), 0) << "request " << i;
    EXPECT_EQ(limiter.Take("ann"), 1) << "half a second to the next, rounded up";
    EXPECT_EQ(limiter.Take("ben"), 0) << "each player has a bucket of their own";

    nowUs += 500'000;
    EXPECT_EQ(limiter.Take("ann"), 0);
    EXPECT_EQ(limiter.Take("ann"), 1);

    nowUs += 60'000'000;  // a quiet minute fills the bucket to the burst, no more
    for (int i = 0; i < 5; ++i) EXPECT_EQ(limiter.Take("ann"), 0);
    EXPECT_GT(limiter.Take("ann"), 0);

    RateLimiter slow(0.1, 1.0, [&] { return nowUs; });
    EXPECT_EQ(slow.Take("cat"), 0);
    EXPECT_EQ(slow.Take("cat"), 10);
}

TEST(RateLimiter, ForgettingIdlePlayersChangesNoOnesLimit) {
    std::int64_t nowUs = 0;
    RateLimiter limiter(1.0, 2.0, [&] { return nowUs; });
    EXPECT_EQ(limiter.Take("busy"), 0);
    EXPECT_EQ(limiter.Take("busy"), 0);
    // Thousands of players pass by; their full buckets are swept away, the busy one is not.
    for (int i = 0; i < 20000; ++i) EXPECT_EQ(limiter.Take("passer-by " + std::to_string(i)), 0);
    EXPECT_EQ(limiter.Take("busy"), 1);
}

}  // namespace
