// The HTTP side of every feature: a route is a method, a path pattern, who may call it, how
// large its body may be, and a handler that checks the request and calls the core. The
// wrapper in api.cpp does what every route shares (body limit, session, rate, metrics) and
// turns refusals and failures into status codes, in one place.
#pragma once

#include <httplib.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/json.h"
#include "server/api/metrics.h"
#include "server/core/core.h"
#include "server/core/rate_limiter.h"
#include "server/core/refusal.h"

/// What the handlers share for the server's lifetime.
struct ApiContext {
    Core& core;
    RateLimiter& limiter;
    Metrics& metrics;
};

/// One request as a handler sees it.
struct Call {
    const httplib::Request& request;
    ApiContext& api;
    std::string player;  // the caller, for routes that need a player

    Core& core() { return api.core; }
    /// The path's n-th captured part (an id in the pattern).
    std::string PathPart(int n) const { return request.matches[n].str(); }
    /// A query parameter, when it is there.
    std::optional<std::string> Query(const char* name) const;
    /// Refuses (Forbidden) a body that names another player than the caller.
    void RequireSelf(const std::optional<std::string>& playerId) const;
    /// Refuses (TooManyRequests) a player over the request rate.
    void Throttle(const std::string& playerId) const;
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

/// The answer to a refusal: its status code and {"error": TEXT}, with more members when given.
Reply RefusalReply(const Refusal& refusal, OrderedJson more = OrderedJson::object());

enum class Caller { Anyone, Player };

struct Route {
    std::string method;  // GET, POST, PUT or PATCH
    std::string pattern;  // a path pattern, ids captured with ([^/]+)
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

/// Adds every route to the server, each wrapped in the shared checks.
void AddRoutes(httplib::Server& server, ApiContext& api);
