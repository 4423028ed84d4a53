// A bare TCP connection to the server, from a loopback address of the test's choosing, for
// what no well-behaved client sends: headers a byte at a time, huge headers, nothing at all.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

class RawConnection {
public:
    RawConnection() = default;
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    RawConnection(RawConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ~RawConnection() { Close(); }

    /// Connects to 127.0.0.1:port from the address; false when it cannot.
    bool Open(int port, const std::string& from = "127.0.0.1") {
        Close();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        const int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &source.sin_addr);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) return false;
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
    }

    /// Sends the bytes; false when the server has closed the connection.
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    /// What the server sends until it closes the connection or the time is up.
    std::string Read(std::chrono::milliseconds timeout, bool untilClosed = true) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return got;
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return got;
            char buffer[16384];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed_ = true;
                return got;
            }
            got.append(buffer, static_cast<std::size_t>(n));
            if (!untilClosed && got.find("\r\n\r\n") != std::string::npos) return got;
        }
    }

    /// The status of the answer that comes within the time; 0 for none (closed or silent).
    int Status(std::chrono::milliseconds timeout) {
        const std::string answer = Read(timeout, false);
        if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
        return std::stoi(answer.substr(9, 3));
    }

    /// Whether the server closed the connection within the time (an answer before it is read and dropped).
    bool ClosedWithin(std::chrono::milliseconds timeout) {
        Read(timeout);
        return closed_;
    }

    bool Closed() const { return closed_; }

    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        closed_ = false;
    }

private:
    int fd_ = -1;
    bool closed_ = false;
};

/// A GET of the path as a browser would send it, keeping the connection.
inline std::string GetRequest(const std::string& path, const std::string& extraHeaders = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}
