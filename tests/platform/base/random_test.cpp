/*
 * Checks a random source whose state carries over from one draw to the next, so a test that needs
 * an exact or statistical result seeds it first. The tests cover repeatable sequences, returning
 * to a noted position, the half-open bounds of integer ranges and the spread of both integer and
 * float draws.
 */
#include "platform/base/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <vector>

namespace {

// Seeds before drawing, so two calls with equal arguments must agree whatever was drawn earlier.
std::vector<int> Draws(std::uint64_t seed, int count, int minInclusive, int maxExclusive) {
    Random::Seed(seed);
    std::vector<int> draws;
    for (int i = 0; i < count; ++i) draws.push_back(Random::Range(minInclusive, maxExclusive));
    return draws;
}

TEST(Random, ASeedGivesTheSameSequenceOnEveryRun) {
    EXPECT_EQ(Draws(42, 200, 0, 1000), Draws(42, 200, 0, 1000));
    EXPECT_NE(Draws(42, 200, 0, 1000), Draws(43, 200, 0, 1000));

    Random::Seed(7);
    std::vector<float> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random::Value());
    Random::Seed(7);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Value(), first[i]);
}

TEST(Random, TheSequenceOfASeedIsPinned) {
    // Replays compare hashes across machines, so the mapping from the generator must never change.
    Random::Seed(2024);
    std::vector<int> range;
    for (int i = 0; i < 8; ++i) range.push_back(Random::Range(1, 49));
    // Drawn after the eight ranges without a new seed, so it also depends on how far they moved
    // the generator.
    float value = Random::Value();
    const std::vector<int> expectedRange = {23, 2, 6, 11, 29, 46, 41, 6};
    EXPECT_EQ(range, expectedRange);
    EXPECT_FLOAT_EQ(value, 0.23346519f);
}

TEST(Random, APositionRestoredGivesTheDrawsThatFollowedItWhereverTheSourceStands) {
    Random::Seed(31);
    for (int i = 0; i < 7; ++i) Random::Range(0, 3);  // a span of 3 rejects now and then: draws vary
    const Random::Position there = Random::Where();
    EXPECT_EQ(there.seed, 31u);
    // Rejected tries count as draws too, so seven results may have used more than seven.
    EXPECT_GE(there.draws, 7u);
    std::vector<int> next;
    for (int i = 0; i < 20; ++i) next.push_back(Random::Range(0, 1000));
    // Ways to move the source away before restoring: ahead, back to the start, to a different
    // seed, or not at all.
    struct From {
        const char* name;
        std::function<void()> move;
    } froms[] = {{"further on", [] { Random::Range(0, 9); }},
                 {"before it", [] { Random::Seed(31); }},
                 {"another seed", [] { Random::Seed(99); }},
                 {"right there", [] {}}};
    for (const From& from : froms) {
        // Each case first returns to the noted position, so one case's move does not carry into
        // the next.
        Random::Seed(31);
        for (int i = 0; i < 7; ++i) Random::Range(0, 3);
        from.move();
        Random::Restore(there);
        EXPECT_EQ(Random::Where(), there) << from.name;
        std::vector<int> again;
        for (int i = 0; i < 20; ++i) again.push_back(Random::Range(0, 1000));
        EXPECT_EQ(again, next) << from.name;
    }
}

TEST(Random, RangeStaysInItsBoundsAndReachesEveryValue) {
    struct Case {
        int minInclusive, maxExclusive;
        bool everyValue;  // small enough to expect each value in a few thousand draws
    };
    // The ranges at the ends of int catch overflow in the span: from INT_MIN to INT_MAX it is
    // 4294967295, more than an int holds.
    const Case cases[] = {
        {0, 1, true},
        {0, 2, true},
        {-5, 5, true},
        {1, 49, true},
        {INT_MAX - 1, INT_MAX, true},
        {INT_MIN, INT_MIN + 3, true},
        {INT_MIN, INT_MAX, false},
        {-1000000, 1000000000, false},
    };
    Random::Seed(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "[" << c.minInclusive << ", " << c.maxExclusive << ")");
        std::map<int, int> seen;
        for (int i = 0; i < 5000; ++i) {
            int draw = Random::Range(c.minInclusive, c.maxExclusive);
            ASSERT_GE(draw, c.minInclusive);
            ASSERT_LT(draw, c.maxExclusive);
            ++seen[draw];
        }
        if (c.everyValue) {
            // The 1LL makes the subtraction run in long long. For {-5, 5} it expects 10 distinct
            // values, -5 to 4.
            EXPECT_EQ(static_cast<long long>(seen.size()), 1LL * c.maxExclusive - c.minInclusive);
        }
    }
}

TEST(Random, AnEmptyRangeGivesItsMinimum) {
    struct Case {
        int minInclusive, maxExclusive;
    };
    // When the maximum is not above the minimum, the minimum comes back: {7, 3} gives 7.
    const Case cases[] = {{5, 5}, {7, 3}, {0, 0}, {INT_MAX, INT_MIN}, {-3, -10}};
    for (const Case& c : cases) EXPECT_EQ(Random::Range(c.minInclusive, c.maxExclusive), c.minInclusive);
}

TEST(Random, RangeIsEvenAcrossItsValues) {
    Random::Seed(5);
    constexpr int kDraws = 60000;
    int counts[6] = {};
    for (int i = 0; i < kDraws; ++i) ++counts[Random::Range(0, 6)];
    for (int count : counts) {
        // Each value is expected 10000 times, give or take a twentieth: 9500 to 10500 passes.
        EXPECT_NEAR(count, kDraws / 6, kDraws / 6 / 20);
    }
}

TEST(Random, ValueLiesInZeroToOne) {
    Random::Seed(11);
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / 20000, 0.5, 0.01);
}

}  // namespace
