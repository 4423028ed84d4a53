// GET /v1/catalog, GET /healthz, GET /readyz, GET /metrics.
#include "server/api/api.h"

namespace {

// Boards and achievements keep the catalog's order.
std::string CatalogJson(const Catalog& catalog) {
    OrderedJson boards = OrderedJson::array(), achievements = OrderedJson::array();
    for (const auto& board : catalog.Boards())
        boards.push_back({{"id", board.id},
                          {"name", board.name},
                          {"unit", board.unit},
                          {"minScore", board.minScore},
                          {"maxScore", board.maxScore}});
    for (const auto& achievement : catalog.Achievements())
        achievements.push_back(
            {{"id", achievement.id}, {"name", achievement.name}, {"description", achievement.description}});
    return ToCompactJson({{"leaderboards", std::move(boards)}, {"achievements", std::move(achievements)}});
}

}  // namespace

std::vector<Route> ServiceRoutes() {
    return {
        {"GET", "/v1/catalog", "/v1/catalog", Caller::Anyone, 0,
         [](Call& call) {
             // Built by the first request and reused by later ones; C++ makes threads that arrive
             // together wait for that one initialization. It relies on the process having one
             // catalog that does not change while it serves.
             static const std::string json = CatalogJson(call.core().catalog);
             return Reply::Text(json, "application/json");
         }},
        {"GET", "/healthz", "/healthz", Caller::Anyone, 0,
         [](Call& call) {
             // Asks about the store only; a server that is stopping still answers ok here, while
             // /readyz turns to 503.
             if (!call.core().storage.Healthy()) {
                 Reply down = Reply::Text("the store is unavailable\n");
                 down.status = 503;
                 return down;
             }
             return Reply::Text("ok");
         }},
        {"GET", "/readyz", "/readyz", Caller::Anyone, 0,
         [](Call& call) {
             const std::string problem = call.api.readiness.Problem();
             // An empty string means ready; otherwise the text is the reason and becomes the body
             // of the 503.
             if (problem.empty()) return Reply::Text("ready");
             Reply down = Reply::Text(problem + "\n");
             down.status = 503;
             return down;
         }},
        {"GET", "/metrics", "/metrics", Caller::Anyone, 0,
         [](Call& call) {
             // Checked against the connection's peer address, and before rendering. The ranges are
             // loopback unless the context is given others.
             if (!InAnyRange(call.api.metricsFrom, call.request.peer))
                 throw Refusal(RefusalKind::Forbidden, "the metrics are not served to this address");
             return Reply::Text(call.api.metrics.Render(), "text/plain; version=0.0.4");
         }},
    };
}
