// The request bodies, read and checked at the door: each endpoint's JSON object turned into
// plain values, or a Refusal naming what is wrong. No HTTP here, so the fuzzers can feed it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/base/base64.h"
#include "server/core/catalog.h"
#include "server/store/storage.h"

/// The limits on what a request may carry.
namespace Limits {
inline constexpr std::size_t kSmallBody = 4 * 1024;                // every body without bytes in it
inline constexpr std::size_t kScoreBody = 512 * 1024;              // a score with its replay
inline constexpr std::size_t kSavedGameBody = 1024 * 1024 + 4096;  // a saved game with its cover
inline constexpr std::size_t kReplayBytes = 256 * 1024;
inline constexpr std::size_t kSavedDataBytes = 256 * 1024;
inline constexpr std::size_t kCoverBytes = 512 * 1024;
inline constexpr std::size_t kNameCharacters = 24;
inline constexpr std::size_t kDescriptionCharacters = 200;
inline constexpr std::size_t kSavedGameNameCharacters = 64;
inline constexpr int kMaxEntries = 100;  // the `limit` of top and around-me
inline constexpr int kDefaultEntries = 10;
}  // namespace Limits

/// Why a display name is refused, or nullopt when it is fine (platform/base/display_name.h: the
/// game's own rule). A name taken is kept in NFC, as ReadNameRequest gives it.
std::optional<std::string> NameProblem(std::string_view name);

/// Whether the text can name a saved game: 1 to 64 letters, digits, '.', '_' or '-'.
bool IsSavedGameName(std::string_view name);

/// The members a body may carry besides its own: "playerId", which must be the caller's.
struct NamedPlayer {
    std::optional<std::string> playerId;
};

struct NameRequest : NamedPlayer {
    std::string name;
};
struct SessionRequest {
    std::string playerId;
    std::string secret;
};
struct LinkRequest {
    std::string code;  // normalized
};
struct ScoreRequest : NamedPlayer {
    std::int64_t score = 0;
    std::optional<Bytes> replay;
};
struct ProgressRequest : NamedPlayer {
    double percent = 0;
};
struct SavedGameRequest : NamedPlayer {
    SavedGameWrite write;
    std::optional<std::int64_t> version;  // the copy's own "version", when the client sends it back
};

NameRequest ReadNameRequest(std::string_view body);
SessionRequest ReadSessionRequest(std::string_view body);
LinkRequest ReadLinkRequest(std::string_view body);
/// The score must lie in the board's range.
ScoreRequest ReadScoreRequest(std::string_view body, const Board& board);
ProgressRequest ReadProgressRequest(std::string_view body);
SavedGameRequest ReadSavedGameRequest(std::string_view body);

/// The version named by an If-Match header: a non-negative integer, bare or in quotes.
std::int64_t ReadIfMatch(std::string_view header);

/// The `limit` of a board query: absent gives the default; else 1 to kMaxEntries.
int ReadEntryLimit(const std::optional<std::string>& text);
