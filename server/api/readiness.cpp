/*
 * Tells why the server should get no requests, or nothing when it may; a probe of the store is
 * reused for under a second.
 */
#include "server/api/readiness.h"

Readiness::Readiness(Storage& storage, Clock now) : storage_(storage), now_(std::move(now)) {}

std::string Readiness::Problem() {
    if (draining_.load()) return "the server is stopping";
    std::lock_guard lock(mutex_);
    const std::int64_t now = now_();
    // A clock set back also forces a probe, or the old answer could last far too long.
    if (!probed_ || now - probedAtUs_ >= 1'000'000 || now < probedAtUs_) {
        writable_ = storage_.Writable();
        probedAtUs_ = now_();
        probed_ = true;
    }
    return writable_ ? std::string() : "the store cannot take a write";
}
