// How the server's HTTP reads and answers: its threads and queue, its deadlines and its limits.
// The bench's bare handler runs on the same transport, so the two are measured on equal terms.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "server/base/address_range.h"

/// The transport's settings; each is an option of skyrocket-server (docs/design.md, section 11).
struct TransportOptions {
    int ioThreads = 4;                    // threads that read and write every connection
    int workers = 64;                     // threads that run the handlers (which may wait for the store)
    std::size_t queuedRequests = 1024;    // requests read and waiting for a worker; past them, 503
    std::chrono::seconds headerTime{10};  // from a request's first byte to the end of its header
    std::chrono::seconds bodyTime{30};    // to read a body, and to write an answer
    std::chrono::seconds idleTime{20};    // a kept-alive connection with no request coming
    std::size_t headerBytes = 16 * 1024;  // the whole header, request line included
    std::size_t headerFields = 64;
    std::size_t uriBytes = 4096;
    int connections = 16384;                  // at once, in all (lowered to what the descriptors allow)
    int connectionsPerAddress = 64;           // at once, from one client address (an IPv6 /64)
    std::vector<AddressRange> forwardedFrom;  // balancers whose X-Forwarded-For names the client
};
