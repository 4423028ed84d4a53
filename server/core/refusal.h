// Why the server turns a request down. The core and the checks at the door throw a Refusal; the
// HTTP layer turns its kind into a status code in one place (api.cpp).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

enum class RefusalKind {
    BadRequest,            // the body or the query does not read as the endpoint's request
    Unauthorized,          // no session, an unknown or expired one, a wrong secret
    Forbidden,             // the request names another player
    NotFound,              // no such leaderboard, achievement, link code or replay
    Conflict,              // a saved-game write based on a version that is no longer current
    TooLarge,              // the body is over the endpoint's limit
    Unprocessable,         // well formed, but the score check turned the score down
    PreconditionRequired,  // a saved-game write that names no version
    TooManyRequests,       // the player is over the request rate
    Unavailable,           // the server cannot do it now (every score check busy): try again soon
};

/// A request refused for a reason the caller can see; its text is the answer's "error".
class Refusal : public std::runtime_error {
public:
    /// Text members the answer carries besides "error", by name.
    using Details = std::vector<std::pair<std::string, std::string>>;

    Refusal(RefusalKind kind, const std::string& text, int retryAfterS = 0, Details details = {})
        : std::runtime_error(text), kind_(kind), retryAfterS_(retryAfterS), details_(std::move(details)) {}

    RefusalKind Kind() const { return kind_; }
    /// For TooManyRequests and Unavailable: whole seconds until it is worth trying again.
    int RetryAfterS() const { return retryAfterS_; }
    const Details& More() const { return details_; }

private:
    RefusalKind kind_;
    int retryAfterS_;
    Details details_;
};
