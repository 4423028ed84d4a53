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

}  // namespace Random
