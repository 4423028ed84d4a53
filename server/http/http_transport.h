// How the server's HTTP listens: the thread pool, keep-alive, Nagle and the listen backlog.
// The bench's bare handler uses the same, so the two are measured on equal terms.
#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <string>

/// The transport's settings.
struct TransportOptions {
    int threads = 128;  // a kept-alive connection holds a thread while it is open
};

/// Applies the transport settings to a server not yet listening.
inline void ConfigureTransport(httplib::Server& server, const TransportOptions& options) {
    const int threads = options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server.set_tcp_nodelay(true);        // a small answer goes out at once, not after the client's ACK
    server.set_keep_alive_max_count(1000);
    server.set_keep_alive_timeout(2);    // an idle connection frees its thread, and a stop waits, 2 s at most
    server.set_read_timeout(5);
    server.set_write_timeout(5);
}

/// A server whose listening socket takes a full backlog: the library's five would make a
/// crowd of clients connecting at once wait a second for a retried SYN.
template <class Base>
class Listener : public Base {
public:
    using Base::Base;

    /// Binds host:port (port 0: any free port) and returns the port; -1 when it cannot.
    int Bind(const std::string& host, int port) {
        int bound = port;
        if (port == 0)
            bound = this->bind_to_any_port(host);
        else if (!this->bind_to_port(host, port))
            bound = -1;
        if (bound > 0) ::listen(this->svr_sock_, SOMAXCONN);
        return bound;
    }
};
