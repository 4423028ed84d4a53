// The HTTP connection under the games server's API. It lives in a module of its own
// (skyrocket-http.so, with the HTTP and TLS libraries), loaded the first time a connection is
// opened: a game that never plays against a games server never maps those libraries, which hold
// a few megabytes as soon as they are loaded.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// What one request came to.
struct HttpExchange {
    int status = 0;           ///< 0: no answer, and failure says why
    std::string body;
    std::string retryAfter;   ///< the Retry-After header, when the answer has one
    std::string failure;
};

/// One connection to one server, kept alive between requests. Not for two threads at once, but
/// Stop may come from another.
class HttpConnection {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;
    struct Options {
        std::string host;
        int port = 0;
        bool tls = false;  ///< the server's certificate is then checked, against the system's authorities
        std::chrono::milliseconds connect{3000};
        std::chrono::milliseconds read{10000};
    };

    virtual ~HttpConnection() = default;
    /// GET sends no body; PUT, PATCH and POST send `body` as JSON. Never follows a redirect.
    virtual HttpExchange Send(const std::string& method, const std::string& target, const Headers& headers,
                              const std::string& body) = 0;
    /// Breaks off a request under way; later ones fail at once.
    virtual void Stop() = 0;
};

/// A connection through the module, or null with why in error when the module cannot be loaded.
/// The module is looked for beside the running program, then in ../lib/skyrocket/ from it (where
/// an install puts it), and nowhere else.
std::unique_ptr<HttpConnection> OpenHttpConnection(const HttpConnection::Options& options, std::string& error);

/// The module's one entry point, by this name: a new connection, owned by the caller.
extern "C" HttpConnection* SkyrocketOpenHttpConnection(const HttpConnection::Options& options);
