// The games server's HTTP endpoint: plain HTTP or TLS, serving the routes until Stop.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/api/api.h"
#include "server/http/http_transport.h"

/// The certificate chain and private key for TLS, PEM files.
struct TlsFiles {
    std::string certificate;
    std::string privateKey;
};

class HttpServer {
public:
    /// Throws std::runtime_error when the TLS files do not load.
    HttpServer(ApiContext& api, const std::optional<TlsFiles>& tls, const TransportOptions& transport);
    ~HttpServer();

    /// Binds host:port (port 0: any free port); the port, or throws std::runtime_error.
    int Bind(const std::string& host, int port);
    /// Serves until Stop; every request taken before Stop is answered before it returns.
    void Serve();
    /// Stops taking connections; safe from any thread.
    void Stop();

private:
    std::unique_ptr<httplib::Server> server_;
    std::atomic<bool> serving_{false}, stopRequested_{false}, finished_{false};
    std::function<int(const std::string&, int)> bind_;  // the Listener's own Bind
};
