#include "platform/base/random.h"

#include <chrono>
#include <limits>
#include <random>

namespace Random {

namespace {

// The game uses the source from the game thread only.
struct Source {
    std::mt19937_64 engine;
    Position position{std::mt19937_64::default_seed, 0};
};

Source& TheSource() {
    static Source source;
    return source;
}

/// The next raw number, counted.
std::uint64_t Next() {
    Source& source = TheSource();
    ++source.position.draws;
    return source.engine();
}

/// A uniform integer in [0, span) for span > 0, by rejecting the short last cycle of 2^64 % span.
std::uint64_t Below(std::uint64_t span) {
    // 2^64 mod span, computed in 64 bits: (2^64 - span) mod span.
    std::uint64_t rejectBelow = (0 - span) % span;
    std::uint64_t draw;
    do {
        draw = Next();
    } while (draw < rejectBelow);
    return draw % span;
}

}  // namespace

void Seed(std::uint64_t seed) {
    Source& source = TheSource();
    source.engine.seed(seed);
    source.position = {seed, 0};
}

void SeedFromSystem() {
    std::uint64_t seed = 0;
    try {
        std::random_device device;
        seed = (std::uint64_t{device()} << 32) ^ device();
    } catch (...) {
        seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    Seed(seed);
}

int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(Below(span)));
}

float Value() {
    // The top 24 bits fill a float's mantissa exactly, so every result is below 1.
    return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f);
}

float Scatter(std::uint32_t n) {
    n ^= n >> 16;
    n *= 0x7FEB352Du;
    n ^= n >> 15;
    n *= 0x846CA68Bu;
    n ^= n >> 16;
    return static_cast<float>(n >> 8) / 16777216.0f;
}

Position Where() { return TheSource().position; }

void Restore(const Position& position) {
    Source& source = TheSource();
    if (source.position == position) return;
    // From where it stands when that lies on the way, else from the seed.
    if (source.position.seed != position.seed || source.position.draws > position.draws) Seed(position.seed);
    source.engine.discard(position.draws - source.position.draws);
    source.position = position;
}

}  // namespace Random
