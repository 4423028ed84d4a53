// Whether this server should be sent requests (GET /readyz): not while it drains before a
// stop, and not while its store cannot take a write. The store is probed with a real write at
// most once a second; /healthz stays the liveness check.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "server/core/core.h"
#include "server/store/storage.h"

class Readiness {
public:
    /// now gives microseconds.
    Readiness(Storage& storage, Clock now);

    /// Why the server is not ready, or empty when it is.
    std::string Problem();

    /// From now on the server is draining: not ready, whatever the store says.
    void Drain() { draining_.store(true); }

private:
    Storage& storage_;
    const Clock now_;
    std::atomic<bool> draining_{false};
    std::mutex mutex_;  // one probe at a time; the others take its answer
    std::int64_t probedAtUs_ = 0;
    bool writable_ = false;
    bool probed_ = false;
};
