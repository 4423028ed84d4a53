// Fuzzes the games server's HTTP framing: the request line, the header, bodies by length and
// chunked, the query string, and the route table's reading of a path's ids. The bytes go to the
// parser the connections use, with the server's limits; whatever they are, the parser either
// asks for more, refuses with one of the statuses the transport answers, or gives a request
// within every limit, which the router then matches (or not) without failing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/api/api.h"
#include "server/api/requests.h"
#include "server/core/catalog.h"
#include "server/core/secrets.h"
#include "server/http/request_parser.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

/// Every route's pattern, with how many ids it captures.
std::vector<std::pair<std::string, std::size_t>> Patterns() {
    std::vector<std::pair<std::string, std::size_t>> patterns;
    for (auto group :
         {LeaderboardRoutes, PlayerRoutes, AchievementRoutes, SavedGameRoutes, FlightRoutes, ServiceRoutes})
        for (const Route& route : group()) {
            std::size_t ids = 0;
            for (std::size_t at = route.pattern.find("([^/]+)"); at != std::string::npos;
                 at = route.pattern.find("([^/]+)", at + 1))
                ++ids;
            patterns.emplace_back(route.pattern, ids);
        }
    return patterns;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const TransportOptions options = [] {
        TransportOptions small;
        small.headerBytes = 2048;  // small limits, so that the fuzzer reaches past them
        small.headerFields = 16;
        small.uriBytes = 512;
        return small;
    }();
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const auto bodyLimit = [](const Request& head) -> std::size_t {
        return head.method == "PUT" ? 1024 : 256;
    };
    const ParsedRequest parsed = ParseRequest(input, options, bodyLimit);
    switch (parsed.status) {
        case -1:
            return 0;  // more bytes would be read
        case 400:
        case 413:
        case 414:
        case 431:
            return 0;
        case 0:
            break;
        default:
            Check(false);
    }
    const Request& request = parsed.request;
    Check(parsed.consumed <= size);
    Check(request.target.size() <= options.uriBytes);
    Check(request.headers.size() <= options.headerFields);
    Check(request.body.size() <= bodyLimit(request));
    // The query's values decode or are absent; the path splits into segments either way.
    for (const char* name : {"limit", "a", ""}) {
        if (auto value = request.Query(name)) Check(value->size() <= request.target.size());
    }
    // The path's ids, for every route: of the pattern's count when the path matches, and each
    // id then goes through the checks the handlers make of it.
    static const auto patterns = Patterns();
    for (const auto& [pattern, ids] : patterns) {
        const auto captures = PathCaptures(pattern, request.Path());
        if (!captures) continue;
        Check(captures->size() == ids);
        for (const std::string& id : *captures) {
            Check(!id.empty());
            if (IsPlayerIdForm(id)) Check(id.size() == 32);
            (void)Catalog::Game().FindBoard(id);
            (void)IsSavedGameName(id);
        }
    }
    for (const auto& [name, value] : request.headers)
        Check(value.find('\n') == std::string::npos && !name.empty());
    return 0;
}
