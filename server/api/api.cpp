/*
 * Takes a parsed request to its reply. The router splits each route's pattern into segments once,
 * when it is built; a request is then matched by method and path, and the matching route's handler
 * runs behind the checks of body size, session and rate. Handlers and checks refuse by throwing,
 * and one place turns what they throw into a JSON error with its status. The same matching also
 * gives the body limit from the head alone, and metrics count each reply under its route or as
 * unmatched.
 */
#include "server/api/api.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "server/api/requests.h"
#include "server/base/server_log.h"
#include "server/core/core_players.h"
#include "server/core/secrets.h"
#include "server/store/storage_error.h"

namespace {

int StatusOf(RefusalKind kind) {
    switch (kind) {
        case RefusalKind::BadRequest:
            return 400;
        case RefusalKind::Unauthorized:
            return 401;
        case RefusalKind::Forbidden:
            return 403;
        case RefusalKind::NotFound:
            return 404;
        case RefusalKind::Conflict:
            return 409;
        case RefusalKind::TooLarge:
            return 413;
        case RefusalKind::Unprocessable:
            return 422;
        case RefusalKind::PreconditionRequired:
            return 428;
        case RefusalKind::TooManyRequests:
            return 429;
        case RefusalKind::Unavailable:
            return 503;
    }
    // Reached only by a value outside the kinds above; the switch has no default, so a compiler
    // can warn when a new kind lacks its status.
    return 400;
}

/// The bearer token of the Authorization header; Unauthorized without one.
std::string BearerToken(const Request& request) {
    const std::string_view header = request.Header("Authorization").value_or("");
    constexpr std::string_view kScheme = "Bearer ";
    if (header.empty()) throw Refusal(RefusalKind::Unauthorized, "a session token is needed");
    // The length test comes first: it keeps std::equal from reading past a short header and
    // refuses a scheme with no token after it. The scheme is compared without regard to case, so
    // "bearer x" passes this step.
    if (header.size() <= kScheme.size() ||
        !std::equal(kScheme.begin(), kScheme.end(), header.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
        throw Refusal(RefusalKind::Unauthorized, "the Authorization header is not a bearer token");
    std::string token(header.substr(kScheme.size()));
    if (!IsSecretForm(token)) throw Refusal(RefusalKind::Unauthorized, "unknown session");
    return token;
}

// The order matters: size first, then the session, then the rate, which is counted per player and
// so needs the id that Authenticate gives. All of it is inside the try, so a refusal by a check is
// answered like one by the handler.
Reply Answer(ApiContext& api, const Route& route, const Request& request) {
    try {
        // Needed besides BodyLimit, which lets through up to kSmallBody even when the route's own
        // maximum is smaller.
        if (request.body.size() > route.maxBody)
            throw Refusal(RefusalKind::TooLarge,
                          "the body is larger than " + std::to_string(route.maxBody) + " bytes");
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
        // The client learns only whether the failure may pass (503) or not (500); the details go
        // to the log.
        OrderedJson body{{"error", failure.Transient() ? "the store is unavailable" : "the store failed"}};
        return Reply::Json(body, failure.Transient() ? 503 : 500);
    } catch (const std::exception& failure) {
        ServerLog::Error(route.method + " " + route.label + ": " + failure.what());
        return Reply::Json({{"error", "the server failed"}}, 500);
    }
}

/// A pattern's segments: literal text, or "" for a captured id.
std::vector<std::string> Segments(std::string pattern) {
    // The capture holds a slash of its own: stand it in by one character no path has.
    constexpr std::string_view kCapture = "([^/]+)";
    // Each pass removes one capture, so searching from the start again ends. "/a/([^/]+)/b"
    // becomes "/a/\x01/b" and then the segments "a", "" and "b".
    for (auto at = pattern.find(kCapture); at != std::string::npos; at = pattern.find(kCapture))
        pattern.replace(at, kCapture.size(), "\x01");
    std::vector<std::string> segments;
    for (std::size_t at = 1; at <= pattern.size();) {
        const auto slash = std::min(pattern.find('/', at), pattern.size());
        const std::string segment = pattern.substr(at, slash - at);
        segments.push_back(segment == "\x01" ? std::string() : segment);
        at = slash + 1;
    }
    return segments;
}

/// The path's segments, between its slashes; none for a path that does not begin with one.
std::vector<std::string_view> PathSegments(std::string_view path) {
    std::vector<std::string_view> parts;
    if (path.empty() || path.front() != '/') return parts;
    // The `<=` keeps an empty last part: "/a/" gives "a" and "", so it does not match the pattern
    // "/a". The parts are views into `path` and last only as long as its text.
    for (std::size_t at = 1; at <= path.size();) {
        const auto slash = std::min(path.find('/', at), path.size());
        parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

/// Whether the parts are of the pattern's segments; its ids, percent-decoded, in `captures`.
bool MatchSegments(const std::vector<std::string>& segments, const std::vector<std::string_view>& parts,
                   std::vector<std::string>& captures) {
    if (parts.empty() || segments.size() != parts.size()) return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!segments[i].empty()) {
            // Literal segments are compared with the path as sent, so an escaped letter in one
            // does not match.
            if (segments[i] != parts[i]) return false;
            continue;
        }
        // Decoding comes after the split, so a "%2F" stays inside its id instead of starting a new
        // segment.
        auto decoded = PercentDecode(parts[i], false);
        if (parts[i].empty() || !decoded) return false;  // an empty id, or a broken escape, names nothing
        captures.push_back(std::move(*decoded));
    }
    return true;
}

}  // namespace

std::optional<std::string> Call::Query(const char* name) const {
    return request.Query(name);
}

// An absent id passes: the rule only concerns a request that names a player.
void Call::RequireSelf(const std::optional<std::string>& playerId) const {
    if (playerId && *playerId != player)
        throw Refusal(RefusalKind::Forbidden, "a player may only act for themselves");
}

void Call::Throttle(const std::string& playerId) const {
    // A positive result is the wait, which the refusal carries on to the Retry-After header.
    if (int wait = api.limiter.Take(playerId); wait > 0)
        throw Refusal(RefusalKind::TooManyRequests, "too many requests; try again later", wait);
}

Reply RefusalReply(const Refusal& refusal, OrderedJson more) {
    OrderedJson body{{"error", refusal.what()}};
    for (const auto& [key, value] : refusal.More()) body[key] = value;
    // Written last, so `more` wins over the refusal's own fields, and either may replace "error".
    for (auto& [key, value] : more.items()) body[key] = std::move(value);
    Reply reply = Reply::Json(body, StatusOf(refusal.Kind()));
    // At least 1, so that a refusal with no wait set does not invite an immediate retry.
    if (refusal.Kind() == RefusalKind::TooManyRequests || refusal.Kind() == RefusalKind::Unavailable)
        reply.headers.emplace_back("Retry-After", std::to_string(std::max(1, refusal.RetryAfterS())));
    if (refusal.Kind() == RefusalKind::Unauthorized) reply.headers.emplace_back("WWW-Authenticate", "Bearer");
    return reply;
}

// An empty list means a match without ids; nullopt means no match.
std::optional<std::vector<std::string>> PathCaptures(std::string_view pattern, std::string_view path) {
    std::vector<std::string> captures;
    if (!MatchSegments(Segments(std::string(pattern)), PathSegments(path), captures)) return std::nullopt;
    return captures;
}

struct Router::Compiled {
    Route route;
    std::vector<std::string> segments;  // "" where an id is captured
    int metricsId = 0;
};

Router::Router(ApiContext& api) : api_(api) {
    // Tried in order: the requests that come most often first.
    for (auto group :
         {LeaderboardRoutes, PlayerRoutes, AchievementRoutes, SavedGameRoutes, FlightRoutes, ServiceRoutes})
        for (auto& route : group()) {
            // The label and the segments are taken before the route is moved from below.
            const int id = api.metrics.AddRoute(route.method + " " + route.label);
            std::vector<std::string> segments = Segments(route.pattern);
            routes_.push_back({std::move(route), std::move(segments), id});
        }
    unmatched_ = api.metrics.AddRoute("unmatched");
}

// Defined here, where Compiled is a complete type.
Router::~Router() = default;

// The first match wins. A wrong method is passed over like a wrong path, so it ends in 404.
// `captures` may be null and is written only on a match; ids gathered by a failed try are dropped
// with `found`.
const Router::Compiled* Router::Find(const Request& request, std::vector<std::string>* captures) const {
    const std::vector<std::string_view> parts = PathSegments(request.Path());
    for (const Compiled& compiled : routes_) {
        if (compiled.route.method != request.method) continue;
        std::vector<std::string> found;
        if (!MatchSegments(compiled.segments, parts, found)) continue;
        if (captures) *captures = std::move(found);
        return &compiled;
    }
    return nullptr;
}

std::size_t Router::BodyLimit(const Request& head) const {
    // A request no route takes may still carry a small body: it is read and answered 404.
    const Compiled* compiled = Find(head, nullptr);
    return compiled ? std::max(compiled->route.maxBody, Limits::kSmallBody) : Limits::kSmallBody;
}

Reply Router::Handle(Request& request) {
    // Lives until the return, so the request counts as in flight throughout.
    Metrics::InFlight inFlight(api_.metrics);
    const auto start = std::chrono::steady_clock::now();
    const Compiled* compiled = Find(request, &request.captures);
    Reply reply =
        compiled ? Answer(api_, compiled->route, request) : Reply::Json({{"error", "no such endpoint"}}, 404);
    api_.metrics.Count(compiled ? compiled->metricsId : unmatched_, reply.status,
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return reply;
}

// Counts a status given without going through Handle; there is no route to name, and the time is
// recorded as 0.
void Router::Refused(int status) {
    api_.metrics.Count(unmatched_, status, 0);
}
