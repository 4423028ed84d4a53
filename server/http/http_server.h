// The games server's HTTP endpoint: plain HTTP or TLS on Boost.Beast over Boost.Asio. A
// connection costs a little memory and no thread: a few IO threads read and write every
// connection, and a request read whole goes to the worker pool, whose threads run the handler
// (which may wait for the store). Every connection has a deadline in each of its states, and the
// limits of TransportOptions; over one it is answered 408 / 413 / 414 / 431 / 503 and closed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "server/api/request.h"
#include "server/http/http_transport.h"

/// The certificate chain and private key for TLS, PEM files.
struct TlsFiles {
    std::string certificate;
    std::string privateKey;
};

class HttpServer {
public:
    /// Throws std::runtime_error when the TLS files do not load.
    HttpServer(RequestHandler& handler, const std::optional<TlsFiles>& tls,
               const TransportOptions& transport);
    ~HttpServer();

    /// Binds host:port (port 0: any free port); the port, or throws std::runtime_error.
    int Bind(const std::string& host, int port);
    /// Serves until Stop; every request taken before Stop is answered before it returns.
    void Serve();
    /// Stops taking connections and closes the idle ones; a request being read or answered is
    /// finished, on a connection that then closes. Safe from any thread, before Serve too.
    void Stop();

    /// The connections open now.
    int OpenConnections() const;
    /// How many connections at once the server takes, after the descriptor limit.
    int ConnectionLimit() const;

    struct State;  // the listener, the IO threads, the workers and the connections (http_server.cpp)

private:
    std::unique_ptr<State> state_;
};
