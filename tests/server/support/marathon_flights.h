// Marathons flown by the game's built-in pilot in the game's headless library and recorded as the
// game records every flight: real replays for the games server to check.
#pragma once

#include <cstdint>
#include <memory>

#include "replay/replay.h"

struct MarathonFlight {
    int stage = 1;
    bool normal = false;
    std::uint64_t seed = 1;  // the random source's, so the marathon draws its own levels
    int seconds = 10;        // flown by the pilot before it steers into an obstacle
};

/// The replay of the marathon: the pilot flies it for its seconds, then crashes. Null when the
/// pilot crashed before that.
std::shared_ptr<const Replay> RecordMarathon(const MarathonFlight& flight);
