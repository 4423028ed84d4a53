// The HTTP side of every feature: a route is a method, a path pattern, who may call it, how
// large its body may be, and a handler that checks the request and calls the core. The
// Router in api.cpp finds a request's route, does what every route shares (body limit,
// session, rate, metrics) and turns refusals and failures into status codes, in one place.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/json.h"
#include "server/api/door_limits.h"
#include "server/api/metrics.h"
#include "server/api/readiness.h"
#include "server/api/request.h"
#include "server/base/address_range.h"
#include "server/core/core.h"
#include "server/core/rate_limiter.h"
#include "server/core/refusal.h"

/// What the handlers share for the server's lifetime.
struct ApiContext {
    Core& core;
    RateLimiter& limiter;  // each player's requests
    Metrics& metrics;
    DoorLimits& door;  // the calls anyone may make, by client address and in all
    Readiness& readiness;
    std::vector<AddressRange> metricsFrom = LoopbackRanges();  // who may read GET /metrics
};

/// One request as a handler sees it.
struct Call {
    const Request& request;
    ApiContext& api;
    std::string player;  // the caller, for routes that need a player

    Core& core() { return api.core; }
    /// The path's n-th captured part (an id in the pattern), from 1.
    std::string PathPart(int n) const { return request.captures.at(static_cast<std::size_t>(n - 1)); }
    /// The client's address as the limits count it (ClientKey).
    std::string Client() const { return ClientKey(request.peer); }
    /// A query parameter, when it is there.
    std::optional<std::string> Query(const char* name) const;
    /// Refuses (Forbidden) a body that names another player than the caller.
    void RequireSelf(const std::optional<std::string>& playerId) const;
    /// Refuses (TooManyRequests) a player over the request rate.
    void Throttle(const std::string& playerId) const;
};

/// The answer to a refusal: its status code and {"error": TEXT}, with more members when given.
Reply RefusalReply(const Refusal& refusal, OrderedJson more = OrderedJson::object());

enum class Caller { Anyone, Player };

struct Route {
    std::string method;   // GET, POST, PUT or PATCH
    std::string pattern;  // a path pattern, each id a whole segment captured with ([^/]+)
    std::string label;    // the route in the metrics, ids as {id}
    Caller caller;
    std::size_t maxBody;
    std::function<Reply(Call&)> handle;
};

std::vector<Route> PlayerRoutes();
std::vector<Route> LeaderboardRoutes();
std::vector<Route> AchievementRoutes();
std::vector<Route> SavedGameRoutes();
std::vector<Route> FlightRoutes();   // the flights kept for ghosts (api_flights.cpp)
std::vector<Route> ServiceRoutes();  // catalog, health and metrics

/// The ids the path holds where the route pattern captures them, percent-decoded; nothing when
/// the path is not of the pattern (an id empty or with a broken escape is none).
std::optional<std::vector<std::string>> PathCaptures(std::string_view pattern, std::string_view path);

/// Every route, each wrapped in the shared checks, as the transport serves them.
class Router final : public RequestHandler {
public:
    explicit Router(ApiContext& api);
    ~Router() override;

    std::size_t BodyLimit(const Request& head) const override;
    Reply Handle(Request& request) override;
    void Refused(int status) override;

private:
    struct Compiled;
    const Compiled* Find(const Request& request, std::vector<std::string>* captures) const;

    ApiContext& api_;
    std::vector<Compiled> routes_;
    int unmatched_ = 0;  // the metrics' route of requests no route takes
};
