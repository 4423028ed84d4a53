// A small client of the games server for tests and benchmarks: JSON in, status and JSON out.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>

#include <map>
#include <optional>
#include <string>

#include "platform/base/json.h"

struct ApiResponse {
    int status = 0;  // 0: no answer (connection refused or cut)
    Json body;       // null when the body is not JSON
    std::string text;
    httplib::Headers headers;

    std::string Header(const std::string& name) const {
        auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

/// A player as a test holds it.
struct TestPlayer {
    std::string id;
    std::string secret;
    std::string token;
};

class ApiClient {
public:
    /// A client of the server on 127.0.0.1:port; `from` is the loopback address it connects
    /// from, another client to the server's limits ("127.0.0.2", ...).
    explicit ApiClient(int port, const std::string& from = "") : client_("127.0.0.1", port) {
        if (!from.empty()) {
            client_.set_socket_options([from](socket_t sock) {
                sockaddr_in source{};
                source.sin_family = AF_INET;
                inet_pton(AF_INET, from.c_str(), &source.sin_addr);
                bind(sock, reinterpret_cast<const sockaddr*>(&source), sizeof source);
            });
        }
        client_.set_keep_alive(true);
        client_.set_tcp_nodelay(true);
        client_.set_connection_timeout(5);
        client_.set_read_timeout(20);
        client_.set_write_timeout(20);
    }

    /// Sends a request with the body as it is (empty: none, with Content-Length: 0).
    ApiResponse SendRaw(const std::string& method, const std::string& path, const std::string& body,
                        const std::string& token = "", httplib::Headers headers = {}) {
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        httplib::Result result = [&] {
            if (method == "GET") return client_.Get(path, headers);
            if (method == "POST") return client_.Post(path, headers, body, "application/json");
            if (method == "PUT") return client_.Put(path, headers, body, "application/json");
            return client_.Patch(path, headers, body, "application/json");
        }();
        ApiResponse response;
        if (!result) return response;
        response.status = result->status;
        response.text = result->body;
        response.headers = result->headers;
        response.body = ParseJson(result->body).value_or(Json());
        return response;
    }

    /// Sends a request with a JSON body (null: no body).
    ApiResponse Send(const std::string& method, const std::string& path, const Json& body = nullptr,
                     const std::string& token = "", httplib::Headers headers = {}) {
        return SendRaw(method, path, body.is_null() ? "" : body.dump(), token, std::move(headers));
    }

    ApiResponse Get(const std::string& path, const std::string& token = "") {
        return SendRaw("GET", path, "", token);
    }

    /// Creates a player and opens a session; an empty id when either fails.
    TestPlayer NewPlayer(const std::string& name) {
        TestPlayer player;
        auto created = Send("POST", "/v1/players", Json{{"name", name}});
        if (created.status != 201) return player;
        player.id = created.body.value("playerId", "");
        player.secret = created.body.value("secret", "");
        player.token = OpenSession(player.id, player.secret);
        if (player.token.empty()) player.id.clear();
        return player;
    }

    /// A new session token for the player, empty when refused.
    std::string OpenSession(const std::string& id, const std::string& secret) {
        auto session = Send("POST", "/v1/sessions", Json{{"playerId", id}, {"secret", secret}});
        return session.status == 200 ? session.body.value("token", "") : std::string();
    }

private:
    httplib::Client client_;
};
