#include "server/api/api.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "server/base/server_log.h"
#include "server/core/core_players.h"
#include "server/core/secrets.h"
#include "server/store/storage_error.h"

namespace {

int StatusOf(RefusalKind kind) {
    switch (kind) {
        case RefusalKind::BadRequest: return 400;
        case RefusalKind::Unauthorized: return 401;
        case RefusalKind::Forbidden: return 403;
        case RefusalKind::NotFound: return 404;
        case RefusalKind::Conflict: return 409;
        case RefusalKind::TooLarge: return 413;
        case RefusalKind::Unprocessable: return 422;
        case RefusalKind::PreconditionRequired: return 428;
        case RefusalKind::TooManyRequests: return 429;
        case RefusalKind::Unavailable: return 503;
    }
    return 400;
}

/// The text of an error the library answers by itself, before any route runs.
const char* LibraryErrorText(int status) {
    switch (status) {
        case 400: return "the request cannot be read (a POST or PUT without a body still needs Content-Length: 0)";
        case 404: return "no such endpoint";
        case 413: return "the body is too large";
        case 414: return "the request line is too long";
        default: return "the request was refused";
    }
}

/// The bearer token of the Authorization header; Unauthorized without one.
std::string BearerToken(const httplib::Request& request) {
    const std::string header = request.get_header_value("Authorization");
    constexpr std::string_view kScheme = "Bearer ";
    if (header.empty()) throw Refusal(RefusalKind::Unauthorized, "a session token is needed");
    if (header.size() <= kScheme.size() || !std::equal(kScheme.begin(), kScheme.end(), header.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
        throw Refusal(RefusalKind::Unauthorized, "the Authorization header is not a bearer token");
    std::string token = header.substr(kScheme.size());
    if (!IsSecretForm(token)) throw Refusal(RefusalKind::Unauthorized, "unknown session");
    return token;
}

Reply Answer(ApiContext& api, const Route& route, const httplib::Request& request) {
    try {
        if (request.body.size() > route.maxBody)
            throw Refusal(RefusalKind::TooLarge, "the body is larger than " + std::to_string(route.maxBody) + " bytes");
        Call call{request, api, {}};
        if (route.caller == Caller::Player) {
            call.player = Authenticate(api.core, BearerToken(request));
            call.Throttle(call.player);
        }
        return route.handle(call);
    } catch (const Refusal& refusal) {
        return RefusalReply(refusal);
    } catch (const StorageError& failure) {
        api.metrics.CountStorageError();
        ServerLog::Error(route.method + " " + route.label + ": " + failure.what());
        OrderedJson body{{"error", failure.Transient() ? "the store is unavailable" : "the store failed"}};
        return Reply::Json(body, failure.Transient() ? 503 : 500);
    } catch (const std::exception& failure) {
        ServerLog::Error(route.method + " " + route.label + ": " + failure.what());
        return Reply::Json({{"error", "the server failed"}}, 500);
    }
}

void Send(const Reply& reply, httplib::Response& response) {
    response.status = reply.status;
    response.set_content(reply.body, reply.contentType.c_str());
    for (const auto& [name, value] : reply.headers) response.set_header(name.c_str(), value);
}

}  // namespace

std::optional<std::string> Call::Query(const char* name) const {
    if (!request.has_param(name)) return std::nullopt;
    return request.get_param_value(name);
}

void Call::RequireSelf(const std::optional<std::string>& playerId) const {
    if (playerId && *playerId != player)
        throw Refusal(RefusalKind::Forbidden, "a player may only act for themselves");
}

void Call::Throttle(const std::string& playerId) const {
    if (int wait = api.limiter.Take(playerId); wait > 0)
        throw Refusal(RefusalKind::TooManyRequests, "too many requests; try again later", wait);
}

Reply Reply::Json(const OrderedJson& json, int status) { return {status, ToCompactJson(json), "application/json", {}}; }

Reply Reply::Text(std::string text, std::string contentType) {
    return {200, std::move(text), std::move(contentType), {}};
}

Reply RefusalReply(const Refusal& refusal, OrderedJson more) {
    OrderedJson body{{"error", refusal.what()}};
    for (const auto& [key, value] : refusal.More()) body[key] = value;
    for (auto& [key, value] : more.items()) body[key] = std::move(value);
    Reply reply = Reply::Json(body, StatusOf(refusal.Kind()));
    if (refusal.Kind() == RefusalKind::TooManyRequests || refusal.Kind() == RefusalKind::Unavailable)
        reply.headers.emplace_back("Retry-After", std::to_string(std::max(1, refusal.RetryAfterS())));
    if (refusal.Kind() == RefusalKind::Unauthorized) reply.headers.emplace_back("WWW-Authenticate", "Bearer");
    return reply;
}

void AddRoutes(httplib::Server& server, ApiContext& api) {
    std::vector<Route> routes;
    // The library tries the patterns in order: the requests that come most often first.
    for (auto group :
         {LeaderboardRoutes, PlayerRoutes, AchievementRoutes, SavedGameRoutes, FlightRoutes, ServiceRoutes})
        for (auto& route : group()) routes.push_back(std::move(route));

    for (const Route& route : routes) {
        const int id = api.metrics.AddRoute(route.method + " " + route.label);
        auto handler = [&api, route, id](const httplib::Request& request, httplib::Response& response) {
            Metrics::InFlight inFlight(api.metrics);
            const auto start = std::chrono::steady_clock::now();
            const Reply reply = Answer(api, route, request);
            Send(reply, response);
            api.metrics.Count(id, reply.status,
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        };
        if (route.method == "GET") server.Get(route.pattern, handler);
        if (route.method == "POST") server.Post(route.pattern, handler);
        if (route.method == "PUT") server.Put(route.pattern, handler);
        if (route.method == "PATCH") server.Patch(route.pattern, handler);
    }

    const int unmatched = api.metrics.AddRoute("unmatched");
    server.set_error_handler([&api, unmatched](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) return;  // a route's own answer
        response.set_content(ToCompactJson({{"error", LibraryErrorText(response.status)}}), "application/json");
        api.metrics.Count(unmatched, response.status, 0);
    });
}
