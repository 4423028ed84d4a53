// Fuzzes the games server's request readers: every body an endpoint takes, the If-Match
// version and the `limit` of a board query. The first byte picks the reader, the rest is the
// request. A reader either refuses (a Refusal, which the server answers 4xx) or gives values
// that keep its promises; nothing else may come out of it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/api/requests.h"
#include "server/core/catalog.h"
#include "server/core/refusal.h"
#include "server/core/secrets.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const std::string body(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    const Board& board = Catalog::Game().Boards()[bytes[0] % Catalog::Game().Boards().size()];
    try {
        switch (bytes[0] % 8) {
            case 0: {
                const NameRequest request = ReadNameRequest(body);
                Check(!NameProblem(request.name));
                break;
            }
            case 1: {
                const SessionRequest request = ReadSessionRequest(body);
                Check(IsPlayerIdForm(request.playerId) && IsSecretForm(request.secret));
                break;
            }
            case 2: {
                const LinkRequest request = ReadLinkRequest(body);
                Check(NormalizeLinkCode(request.code) == request.code);
                break;
            }
            case 3: {
                const ScoreRequest request = ReadScoreRequest(body, board);
                Check(request.score >= board.minScore && request.score <= board.maxScore);
                Check(!request.replay || request.replay->size() <= Limits::kReplayBytes);
                Check(!request.playerId || IsPlayerIdForm(*request.playerId));
                break;
            }
            case 4: {
                const ProgressRequest request = ReadProgressRequest(body);
                Check(std::isfinite(request.percent) && request.percent >= 0 && request.percent <= 100);
                break;
            }
            case 5: {
                const SavedGameRequest request = ReadSavedGameRequest(body);
                Check(request.write.data.size() <= Limits::kSavedDataBytes && request.write.playedTimeMs >= 0);
                Check(!request.write.cover || request.write.cover->size() <= Limits::kCoverBytes);
                Check(request.write.description.find('\0') == std::string::npos);
                break;
            }
            case 6:
                Check(ReadIfMatch(body) >= 0);
                break;
            default: {
                const int limit = ReadEntryLimit(body);
                Check(limit >= 1 && limit <= Limits::kMaxEntries);
            }
        }
    } catch (const Refusal& refusal) {
        Check(refusal.Kind() == RefusalKind::BadRequest);
    }
    return 0;
}
