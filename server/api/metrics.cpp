/*
 * Counts answered requests in atomics by route, status and latency, and renders them as Prometheus
 * text. AddRoute hands out the index that Count takes, and since the list of routes has no lock,
 * routes must all be added before requests are counted. Count puts each latency in a single
 * bucket, and Render does the adding up that the format asks for.
 */
#include "server/api/metrics.h"

#include <algorithm>
#include <cstdio>

int Metrics::AddRoute(const std::string& label) {
    routes_.emplace_back();
    routes_.back().label = label;
    return static_cast<int>(routes_.size()) - 1;
}

void Metrics::Count(int route, int status, double seconds) {
    Route& counters = routes_[route];
    // The search stops short of the last entry, 0, so a status not in the table ends on it: 418
    // gets index 13, shown as "other".
    const auto known = std::find(kStatuses.begin(), kStatuses.end() - 1, status);
    counters.byStatus[known - kStatuses.begin()].fetch_add(1, std::memory_order_relaxed);
    // Finds the first bound not below the time, as "le" includes its bound: 0.003 and 0.005 both
    // go to 0.005, and 2.0 goes past the end to the +Inf slot.
    const auto bucket = std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds);
    counters.byLatency[bucket - kBuckets.begin()].fetch_add(1, std::memory_order_relaxed);
    counters.microseconds.fetch_add(static_cast<std::uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::Render() const {
    std::string out;
    char line[256];
    out += "# HELP skyrocket_requests_total Requests answered, by route and status code.\n";
    out += "# TYPE skyrocket_requests_total counter\n";
    for (const auto& route : routes_) {
        for (std::size_t s = 0; s < kStatuses.size(); ++s) {
            const auto count = route.byStatus[s].load(std::memory_order_relaxed);
            // A code the route has not answered with gets no line, which keeps the output short.
            if (count == 0) continue;
            const std::string code = kStatuses[s] ? std::to_string(kStatuses[s]) : "other";
            std::snprintf(line, sizeof line, "skyrocket_requests_total{route=\"%s\",code=\"%s\"} %llu\n",
                          route.label.c_str(), code.c_str(), static_cast<unsigned long long>(count));
            out += line;
        }
    }
    out += "# HELP skyrocket_request_duration_seconds Time from a request's arrival to its answer.\n";
    out += "# TYPE skyrocket_request_duration_seconds histogram\n";
    for (const auto& route : routes_) {
        std::uint64_t cumulative = 0;
        for (std::size_t b = 0; b <= kBuckets.size(); ++b) {
            // Prometheus buckets include the smaller ones: 3 requests in the first and 2 in the
            // second print as 3 and 5.
            cumulative += route.byLatency[b].load(std::memory_order_relaxed);
            char le[16] = "+Inf";
            if (b < kBuckets.size()) std::snprintf(le, sizeof le, "%g", kBuckets[b]);
            std::snprintf(line, sizeof line, "skyrocket_request_duration_seconds_bucket{route=\"%s\",le=\"%s\"} %llu\n",
                          route.label.c_str(), le, static_cast<unsigned long long>(cumulative));
            out += line;
        }
        std::snprintf(line, sizeof line, "skyrocket_request_duration_seconds_sum{route=\"%s\"} %.6f\n",
                      route.label.c_str(), static_cast<double>(route.microseconds.load()) / 1e6);
        out += line;
        // Reuses the sum of the buckets, so the count equals the +Inf line even when requests are
        // counted during rendering.
        std::snprintf(line, sizeof line, "skyrocket_request_duration_seconds_count{route=\"%s\"} %llu\n",
                      route.label.c_str(), static_cast<unsigned long long>(cumulative));
        out += line;
    }
    out += "# HELP skyrocket_requests_in_flight Requests being answered now.\n";
    out += "# TYPE skyrocket_requests_in_flight gauge\n";
    out += "skyrocket_requests_in_flight " + std::to_string(inFlight_.load()) + "\n";
    out += "# HELP skyrocket_storage_errors_total Requests the store failed.\n";
    out += "# TYPE skyrocket_storage_errors_total counter\n";
    out += "skyrocket_storage_errors_total " + std::to_string(storageErrors_.load()) + "\n";
    return out;
}
