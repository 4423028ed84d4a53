// The games server's HTTP API as blocking calls, for a thread that may wait: the HTTP games
// client's worker and the account commands of the command line. Never for the game thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/json.h"
#include "platform/games/games_client.h"

/// Where the server is: http://HOST[:PORT][/PATH] or https://HOST[:PORT][/PATH].
struct GamesServerUrl {
    bool tls = false;
    std::string host;  ///< an IPv6 address without its brackets
    int port = 0;
    std::string basePath;  ///< "" or "/PATH", put before every endpoint's path

    /// The URL read, or nothing with why in error.
    static std::optional<GamesServerUrl> Parse(std::string_view url, std::string* error = nullptr);
    /// scheme://host:port/path, for messages.
    std::string Text() const;
};

/// One answer of the server.
struct GamesAnswer {
    int status = 0;  ///< 0: no answer (refused, cut, timed out)
    Json body;       ///< null when the body is not JSON
    int retryAfterS = 0;  ///< a 429's Retry-After
    std::string failure;  ///< why there was no answer, for the log

    bool Ok() const { return status >= 200 && status < 300; }
    bool Answered() const { return status != 0; }
    /// A failure that may pass: no answer, 429 or a 5xx.
    bool Passing() const { return status == 0 || status == 429 || status >= 500; }
    /// "HTTP 409: the saved game is at version 3 ...", or the failure, for a log line.
    std::string Describe() const;
};

/// A player's credentials on the server, as the data folder keeps them.
struct GamesAccount {
    std::string playerId;
    std::string secret;  ///< never logged
};

/// One connection to the server, kept alive between calls. Not for two threads at once.
class GamesServerApi {
public:
    struct Timeouts {
        std::chrono::milliseconds connect{3000};
        std::chrono::milliseconds read{10000};
    };

    GamesServerApi(GamesServerUrl url, Timeouts timeouts);
    GamesServerApi(GamesServerUrl url);
    ~GamesServerApi();
    GamesServerApi(const GamesServerApi&) = delete;
    GamesServerApi& operator=(const GamesServerApi&) = delete;

    /// Sends one request; body null sends none (a POST then says Content-Length: 0). headers are
    /// extra ones (If-Match), token the bearer token of a player's call.
    GamesAnswer Send(const std::string& method, const std::string& path, const Json& body = nullptr,
                     const std::string& token = "",
                     const std::vector<std::pair<std::string, std::string>>& headers = {});
    /// Breaks off a request under way, from another thread (at exit); this call and every later
    /// one fails at once, without waiting for a server that may be far away.
    void Stop();

    const GamesServerUrl& Url() const { return url_; }

private:
    struct Connection;
    GamesServerUrl url_;
    std::unique_ptr<Connection> connection_;
    std::atomic<bool> stopped_{false};
};

/// A player's calls: opens a session with the secret when there is none, or when the server says
/// the token is no longer good (401), and then sends the call once more.
class GamesSession {
public:
    GamesSession(GamesServerApi& api, GamesAccount account);

    /// Opens a new session now; the server's answer (401: the secret was refused).
    GamesAnswer Open();
    /// A call marked "player" in the server's contract.
    GamesAnswer Call(const std::string& method, const std::string& path, const Json& body = nullptr,
                     const std::vector<std::pair<std::string, std::string>>& headers = {});
    const GamesAccount& Account() const { return account_; }
    bool HasToken() const { return !token_.empty(); }
    /// Forgets the token, so that the next call opens a new session.
    void Drop() { token_.clear(); }

private:
    GamesServerApi& api_;
    GamesAccount account_;
    std::string token_;
    std::chrono::steady_clock::time_point renewAt_{};
};

/// How bytes and identifiers travel to the server.
namespace GamesWire {
/// Standard base64 with padding, as the server's bodies carry bytes.
std::string EncodeBase64(const std::vector<std::uint8_t>& bytes);
/// The bytes of padded standard base64, or nothing for anything else.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);
/// An identifier as one part of a path: every byte but a letter, a digit, '-', '.', '_' or '~'
/// written as %XX, so that no identifier can reach another endpoint.
std::string PathPart(std::string_view id);

/// A saved game's copy as a GET's answer or a 409's carries it.
struct SavedGameCopy {
    std::string description;
    std::int64_t playedTimeMs = 0;  ///< 0 or more
    std::int64_t version = 0;
    std::vector<std::uint8_t> data;
};

/// The readers of the server's answers: what is missing or of the wrong type reads as nothing
/// (0, "", false), a number out of its range is held to it, and the rest is left out.
/// The copy in the body; nothing when its data is no base64.
std::optional<SavedGameCopy> ReadSavedGameCopy(const Json& body);
/// The entries of a top or an around-me; `self` marks the player's own.
std::vector<LeaderboardEntry> ReadEntries(const Json& body, const std::string& self);
/// The achievements of GET /v1/achievements, percent held to 0 to 100.
std::vector<AchievementState> ReadAchievements(const Json& body);
}  // namespace GamesWire
