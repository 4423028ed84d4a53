// A request as the handlers see it and the answer they give, with no HTTP library in either:
// the transport (server/http/) reads the one and writes the other.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/json.h"

/// One request, read whole.
struct Request {
    std::string method;                                        // as sent: "GET", "POST", ...
    std::string target;                                        // the request-target as sent, path and query
    std::vector<std::pair<std::string, std::string>> headers;  // names as sent
    std::string body;
    std::string peer;                   // the client's address, "127.0.0.2" or "::1"
    std::vector<std::string> captures;  // the path's ids, percent-decoded, in the route's order

    /// The target up to '?', not decoded.
    std::string_view Path() const;
    /// The first header of the name (any case), when there is one.
    std::optional<std::string_view> Header(std::string_view name) const;
    /// The first query parameter of the name, percent-decoded ('+' a space), when there is one.
    std::optional<std::string> Query(std::string_view name) const;
};

/// An answer: a status, a body and its type, and extra headers.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;

    static Reply Json(const OrderedJson& json, int status = 200);
    static Reply Text(std::string text, std::string contentType = "text/plain; charset=utf-8");
};

/// What the transport serves: the routes, as one object.
class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    /// The largest body the request may carry, from its head (method, target, headers): a
    /// longer one is answered 413 before it is read.
    virtual std::size_t BodyLimit(const Request& head) const = 0;
    /// Answers a request read whole; called on a worker thread, and may block on the store.
    virtual Reply Handle(Request& request) = 0;
    /// Counts a request the transport answered itself (431, 408, 414, 413, 400, 503).
    virtual void Refused(int /*status*/) {}
};

/// Decodes %XX (and '+' as a space when asked); nothing when an escape is broken.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);
