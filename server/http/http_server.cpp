#include "server/http/http_server.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "server/api/requests.h"

HttpServer::HttpServer(ApiContext& api, const std::optional<TlsFiles>& tls, const TransportOptions& transport) {
    if (tls) {
        auto secure = std::make_unique<Listener<httplib::SSLServer>>(tls->certificate.c_str(), tls->privateKey.c_str());
        if (!secure->is_valid()) throw std::runtime_error("cannot load the TLS certificate or key");
        bind_ = [listener = secure.get()](const std::string& host, int port) { return listener->Bind(host, port); };
        server_ = std::move(secure);
    } else {
        auto plain = std::make_unique<Listener<httplib::Server>>();
        bind_ = [listener = plain.get()](const std::string& host, int port) { return listener->Bind(host, port); };
        server_ = std::move(plain);
    }
    ConfigureTransport(*server_, transport);
    // The library refuses bodies over this itself; each route has its own, smaller limit.
    server_->set_payload_max_length(Limits::kSavedGameBody);
    AddRoutes(*server_, api);
}

HttpServer::~HttpServer() = default;

int HttpServer::Bind(const std::string& host, int port) {
    const int bound = bind_(host, port);
    if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    return bound;
}

void HttpServer::Serve() {
    serving_ = true;
    if (!stopRequested_) server_->listen_after_bind();
    finished_ = true;
}

void HttpServer::Stop() {
    stopRequested_ = true;
    // The library ignores a stop that comes before it has started listening: wait for it.
    while (serving_ && !finished_ && !server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_->stop();
}
