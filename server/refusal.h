// Why the server turns a request down. The core and the checks at the door throw a Refusal; the
// HTTP layer turns its kind into a status code in one place (api.cpp).
#pragma once

#include <stdexcept>
#include <string>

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
};

/// A request refused for a reason the caller can see; its text is the answer's "error".
class Refusal : public std::runtime_error {
public:
    Refusal(RefusalKind kind, const std::string& text, int retryAfterS = 0)
        : std::runtime_error(text), kind_(kind), retryAfterS_(retryAfterS) {}

    RefusalKind Kind() const { return kind_; }
    /// For TooManyRequests: whole seconds until the next request will be taken.
    int RetryAfterS() const { return retryAfterS_; }

private:
    RefusalKind kind_;
    int retryAfterS_;
};

/// The store could not do its work (connection lost, disk full, a failed statement).
class StorageError : public std::runtime_error {
public:
    /// transient: the store may answer again soon (lost connection, busy); else a fault of ours.
    StorageError(const std::string& text, bool transient) : std::runtime_error(text), transient_(transient) {}
    bool Transient() const { return transient_; }

private:
    bool transient_;
};
