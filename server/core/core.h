// What every feature of the core works with: the store, the catalog, the score check, the clock
// and the server's lifetimes. The core knows no HTTP: it takes checked values, returns records
// and throws a Refusal for what the caller may not do.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "server/core/catalog.h"
#include "server/core/score_check.h"
#include "server/core/session_cache.h"
#include "server/core/top_cache.h"
#include "server/store/storage.h"

/// Microseconds since 1970, UTC.
using Clock = std::function<std::int64_t()>;

/// The system clock.
std::int64_t SystemNowUs();

struct CoreSettings {
    std::chrono::seconds sessionLifetime{3600};
    std::chrono::seconds linkCodeLifetime{600};
};

class FlightStore;

struct Core {
    Storage& storage;
    const Catalog& catalog;
    const ScoreCheck& scoreCheck;
    Clock now = SystemNowUs;
    CoreSettings settings = {};
    SessionCache sessions = {};
    TopCache tops = {};
    FlightStore* ghostFlights = nullptr;  ///< the flights kept for ghosts; none: their endpoints answer 404
};
