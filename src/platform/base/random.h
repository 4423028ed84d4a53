// The engine's global uniform random source: seedable, and the same sequence for a seed everywhere.
#pragma once

#include <cstdint>

namespace Random {

/// Restarts the sequence from a seed; one seed gives one sequence on every platform.
void Seed(std::uint64_t seed);
/// Seeds from the system's entropy source (the clock when there is none).
void SeedFromSystem();
/// A uniform integer in [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
int Range(int minInclusive, int maxExclusive);
/// A uniform number in [0, 1).
float Value();

/// A well-mixed fraction in [0, 1) of a number: the same for the same number, far apart for
/// neighbours. For scattering pictures and sparks; the source's position does not move.
float Scatter(std::uint32_t n);

/// Where the source stands: the seed it was last given and how many raw numbers it has handed
/// out since. Two sources at one position give the same draws from there on.
struct Position {
    std::uint64_t seed = 0;
    std::uint64_t draws = 0;
    friend bool operator==(const Position&, const Position&) = default;
};
/// The source's position now.
Position Where();
/// Puts the source at a position: seeded, then that many raw numbers passed over.
void Restore(const Position& position);

}  // namespace Random
