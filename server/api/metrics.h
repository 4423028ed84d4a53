// The server's counters, shown by GET /metrics in Prometheus' text format: requests by route
// and status, their latencies, the requests in flight and the store's failures.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

class Metrics {
public:
    /// Registers a route by its label ("POST /v1/leaderboards/{id}/scores"); before serving.
    int AddRoute(const std::string& label);

    /// Counts one answered request.
    void Count(int route, int status, double seconds);
    /// Counts a store failure (the request was answered 500 or 503).
    void CountStorageError() { storageErrors_.fetch_add(1, std::memory_order_relaxed); }

    /// Holds a request in the in-flight gauge for its lifetime.
    class InFlight {
    public:
        explicit InFlight(Metrics& metrics) : metrics_(metrics) { metrics_.inFlight_.fetch_add(1); }
        ~InFlight() { metrics_.inFlight_.fetch_sub(1); }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;

    private:
        Metrics& metrics_;
    };

    /// Everything in Prometheus' text exposition format.
    std::string Render() const;

private:
    static constexpr std::array<int, 14> kStatuses{200, 201, 400, 401, 403, 404, 409, 413,
                                                   422, 428, 429, 500, 503, 0};  // 0: any other
    static constexpr std::array<double, 11> kBuckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                     0.05,   0.1,   0.25,   0.5,   1.0};

    struct Route {
        std::string label;
        std::array<std::atomic<std::uint64_t>, kStatuses.size()> byStatus{};
        std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> byLatency{};  // the last: +Inf
        std::atomic<std::uint64_t> microseconds{0};
    };

    std::deque<Route> routes_;  // a deque: counters stay where they are as routes are added
    std::atomic<std::int64_t> inFlight_{0};
    std::atomic<std::uint64_t> storageErrors_{0};
};
