// The games server's HTTP connection on cpp-httplib (with OpenSSL): the whole of the module
// skyrocket-http.so, which the game loads only when it plays against a games server.
#include <httplib.h>

#include <memory>
#include <utility>

#include "platform/games/http_connection.h"

namespace {

class HttplibConnection final : public HttpConnection {
public:
    explicit HttplibConnection(const Options& options) {
        if (options.tls) {
            // The server's certificate is checked against the system's authorities and its name,
            // as the library does by default; a server that cannot prove who it is gets nothing.
            auto secure = std::make_unique<httplib::SSLClient>(options.host, options.port);
            secure->enable_server_certificate_verification(true);
            client_ = std::move(secure);
        } else {
            client_ = std::make_unique<httplib::ClientImpl>(options.host, options.port);
        }
        auto split = [](std::chrono::milliseconds t) {
            return std::pair{static_cast<time_t>(t.count() / 1000), static_cast<time_t>(t.count() % 1000 * 1000)};
        };
        const auto [connectS, connectUs] = split(options.connect);
        const auto [readS, readUs] = split(options.read);
        client_->set_connection_timeout(connectS, connectUs);
        client_->set_read_timeout(readS, readUs);
        client_->set_write_timeout(readS, readUs);
        client_->set_keep_alive(true);
        client_->set_tcp_nodelay(true);
        client_->set_follow_location(false);  // a redirect could carry the token elsewhere
    }

    HttpExchange Send(const std::string& method, const std::string& target, const Headers& extra,
                      const std::string& body) override {
        httplib::Headers headers(extra.begin(), extra.end());
        httplib::Result result = [&] {
            if (method == "GET") return client_->Get(target, headers);
            if (method == "PUT") return client_->Put(target, headers, body, "application/json");
            if (method == "PATCH") return client_->Patch(target, headers, body, "application/json");
            return client_->Post(target, headers, body, "application/json");
        }();
        HttpExchange exchange;
        if (!result) {
            exchange.failure = httplib::to_string(result.error());
            return exchange;
        }
        exchange.status = result->status;
        exchange.body = std::move(result->body);
        exchange.retryAfter = result->get_header_value("Retry-After");
        return exchange;
    }

    void Stop() override { client_->stop(); }

private:
    std::unique_ptr<httplib::ClientImpl> client_;
};

}  // namespace

extern "C" HttpConnection* SkyrocketOpenHttpConnection(const HttpConnection::Options& options) {
    return new HttplibConnection(options);
}
