/*
 * Serves HTTP over plain TCP or TLS: IO threads accept, read and write, while a worker pool runs
 * the handler. A connection is kept alive by its pending callbacks and moves through phases from
 * idle over header, body, handling and writing back to idle, or to closing. After Start its
 * callbacks run on its own strand, so its fields need no lock. A registry of weak references lets
 * Stop close the idle ones; when the last connection is gone, the IO threads run out of work and
 * Serve returns. Bind comes before Serve.
 */
#include "server/http/http_server.h"

#include <sys/socket.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/base/server_log.h"
#include "server/http/connection_limits.h"
#include "server/http/request_parser.h"
#include "server/http/worker_pool.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr std::size_t kReadChunk = 4096;
// An unread body of a refused request, discarded (up to this much, for a few seconds) after
// the answer, so that a client still sending it reads the answer rather than a reset.
constexpr std::size_t kLingerBytes = 4 * 1024 * 1024;
constexpr auto kLingerTime = std::chrono::seconds(5);
constexpr auto kCloseTime = std::chrono::seconds(1);  // for TLS's close_notify

/// The answer on the wire.
std::string Serialize(const Reply& reply, bool close, int version) {
    std::string out;
    // Room for a typical header plus the body, so that the appends seldom reallocate.
    out.reserve(160 + reply.body.size());
    out += "HTTP/1.1 ";
    out += std::to_string(reply.status);
    out += ' ';
    const auto reason = http::obsolete_reason(static_cast<http::status>(reply.status));
    out.append(reason.data(), reason.size());
    out += "\r\nContent-Type: ";
    out += reply.contentType;
    out += "\r\nContent-Length: ";
    out += std::to_string(reply.body.size());
    out += "\r\n";
    for (const auto& [name, value] : reply.headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    // HTTP/1.1 stays open unless told otherwise, so keeping it open needs no header; HTTP/1.0
    // closes by default and has to be told.
    if (close)
        out += "Connection: close\r\n";
    else if (version == 10)
        out += "Connection: keep-alive\r\n";
    out += "\r\n";
    out += reply.body;
    return out;
}

Reply ErrorReply(int status, const std::string& text) {
    Reply reply = Reply::Json({{"error", text}}, status);
    if (status == 503) reply.headers.emplace_back("Retry-After", "1");
    return reply;
}

const char* RefusalText(int status) {
    switch (status) {
        case 400:
            return "the request cannot be read";
        case 408:
            return "the request took too long to arrive";
        case 413:
            return "the body is too large";
        case 414:
            return "the request line is too long";
        case 431:
            return "the request's header is too large";
        case 503:
            return "the server is busy; try again soon";
        default:
            return "the request was refused";
    }
}

/// The peer's address as text, an IPv4-mapped IPv6 address as IPv4.
std::string AddressText(const asio::ip::address& address) {
    // A socket that takes both families shows IPv4 clients in the mapped form; one spelling lets
    // the address ranges and the per-client counts match them.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

/// The client a trusted balancer names: the last address of X-Forwarded-For.
std::optional<std::string> ForwardedClient(const Request& request) {
    const auto header = request.Header("X-Forwarded-For");
    if (!header) return std::nullopt;
    std::string_view last = *header;
    // Earlier entries may be whatever the client sent; the last is the one added by the balancer
    // that connected. From "one, two, three" this takes " three", and the loops below trim the
    // space.
    if (const auto comma = last.rfind(','); comma != std::string_view::npos) last = last.substr(comma + 1);
    while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    if (!AddressRange::Parse(last)) return std::nullopt;
    return std::string(last);
}

// Hides the stream type, so that plain and TLS connections fit in one registry.
class ConnectionBase {
public:
    virtual ~ConnectionBase() = default;
    /// Closes the connection if no request is being read or answered on it; from any thread.
    virtual void CloseIfIdle() = 0;
};

}  // namespace

// What the acceptor, the connections and the workers share. The acceptor, the timer and the pool
// are declared after io, so they are destroyed before it.
struct HttpServer::State {
    State(RequestHandler& handler, const TransportOptions& options, int connectionLimit)
        : handler(handler),
          options(options),
          acceptor(asio::make_strand(io)),
          acceptPause(acceptor.get_executor()),
          pool(options.workers, options.queuedRequests),
          counter(connectionLimit, options.connectionsPerAddress),
          connectionLimit(connectionLimit) {}

    RequestHandler& handler;
    const TransportOptions options;
    asio::io_context io;
    std::optional<ssl::context> tls;
    tcp::acceptor acceptor;
    // Shares the acceptor's strand, so accepting, pausing and stopping do not overlap.
    asio::steady_timer acceptPause;
    WorkerPool pool;
    ConnectionCounter counter;
    ReserveDescriptor reserve;
    const int connectionLimit;
    // Set on the acceptor's strand but read from connection strands and workers, hence atomic.
    std::atomic<bool> stopping{false};
    // Keeps io.run() from returning while nothing is pending; giving it up is what ends Serve.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::atomic<bool> released{false};

    // Guards the registry: a connection enters on the acceptor's strand but leaves on whichever
    // thread drops its last reference.
    std::mutex registryMutex;
    std::list<std::weak_ptr<ConnectionBase>> registry;

    void Accept();
    void OnAccept(const error_code& ec, tcp::socket socket);
    void RefuseAtDoor(tcp::socket& socket);
    std::list<std::weak_ptr<ConnectionBase>>::iterator Register(std::weak_ptr<ConnectionBase> connection) {
        std::lock_guard lock(registryMutex);
        // List iterators stay valid while other entries come and go, so a connection can keep its
        // own for Unregister.
        return registry.insert(registry.end(), std::move(connection));
    }
    void Unregister(std::list<std::weak_ptr<ConnectionBase>>::iterator entry) {
        bool last = false;
        {
            std::lock_guard lock(registryMutex);
            registry.erase(entry);
            last = registry.empty();
        }
        // Outside the lock, because ReleaseIfDone takes the same mutex.
        if (last) ReleaseIfDone();
    }
    /// Once stopped with no connection left, lets the IO threads run out of work.
    void ReleaseIfDone() {
        // Stop and the last Unregister both call this, as either may come second.
        if (!stopping.load()) return;
        {
            std::lock_guard lock(registryMutex);
            if (!registry.empty()) return;
        }
        asio::post(io, [this] {
            // Both callers may have posted this, on different threads; the exchange lets one of
            // them reset the guard.
            if (!released.exchange(true)) work.reset();
        });
    }
};

namespace {

// One client's connection. Each pending callback and queued request holds a shared reference; when
// the last is gone, the destructor gives back the place in the counter and the registry.
template <class Stream>
class Connection final : public ConnectionBase, public std::enable_shared_from_this<Connection<Stream>> {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, tcp::socket>;

    Connection(HttpServer::State& server, Stream stream, std::string peer, std::string key, bool forwarder)
        : server_(server),
          stream_(std::move(stream)),
          timer_(stream_.get_executor()),
          peer_(std::move(peer)),
          key_(std::move(key)),
          forwarder_(forwarder) {}

    ~Connection() override {
        // Pairs with the Enter made in OnAccept before this object was built, so it runs even if
        // Start was not reached.
        server_.counter.Leave(key_, forwarder_);
        if (registered_) server_.Unregister(entry_);
    }

    void Start() {
        // Done here and not in the constructor, because weak_from_this is empty until a shared_ptr
        // owns the object.
        entry_ = server_.Register(this->weak_from_this());
        registered_ = true;
        if constexpr (kTls) {
            phase_ = Phase::Handshake;
            Arm(server_.options.headerTime);
            stream_.async_handshake(ssl::stream_base::server,
                                    [self = this->shared_from_this()](const error_code& ec) {
                                        self->Disarm();
                                        // Without a finished handshake there is no TLS session to
                                        // shut down, so the socket is closed directly.
                                        if (ec) return self->CloseNow();
                                        self->handshaken_ = true;
                                        self->WaitForRequest();
                                    });
        } else {
            WaitForRequest();
        }
    }

    void CloseIfIdle() override {
        // Posted to the strand because phase_ belongs to it.
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
            // A connection in another phase finishes its request first; the answer then closes it,
            // as stopping is set.
            if (self->phase_ == Phase::Idle || self->phase_ == Phase::Handshake) self->Close();
        });
    }

private:
    enum class Phase { Handshake, Idle, Header, Body, Handling, Writing, Closing };

    tcp::socket& Socket() { return beast::get_lowest_layer(stream_); }

    /// A deadline for the phase: when it passes, the phase's read or write is cancelled.
    void Arm(std::chrono::steady_clock::duration time) {
        timedOut_ = false;
        timer_.expires_after(time);
        // Cancelling cannot recall a wait that has already expired and is queued, so each wait
        // remembers its number. If wait 5 expires just as the read completes, Disarm moves armed_
        // to 6 and the late callback does nothing.
        timer_.async_wait([self = this->shared_from_this(), armed = ++armed_](const error_code& ec) {
            if (ec || armed != self->armed_) return;
            self->timedOut_ = true;
            error_code ignored;
            // Makes the pending read or write complete with an error; its callback finds timedOut_
            // set and decides what follows.
            self->Socket().cancel(ignored);
        });
    }
    void Disarm() {
        ++armed_;
        timer_.cancel();
    }

    void WaitForRequest() {
        if (server_.stopping.load()) return Close();
        if (buffer_.size() > 0) return ReadHeader();  // the next request came with the last
        phase_ = Phase::Idle;
        buffer_.shrink_to_fit();  // an idle connection holds no buffer
        Arm(server_.options.idleTime);
        stream_.async_read_some(buffer_.prepare(kReadChunk),
                                [self = this->shared_from_this()](const error_code& ec, std::size_t n) {
                                    self->buffer_.commit(n);
                                    // CloseIfIdle may have run after this read succeeded but
                                    // before its callback did, so the phase is tested as well as
                                    // the error.
                                    if (ec || self->phase_ == Phase::Closing) return self->Close();
                                    self->ReadHeader();
                                });
    }

    void ReadHeader() {
        phase_ = Phase::Header;
        // A fresh parser for each request. It asks the handler for the body limit once it has the
        // head; capturing plain this is enough, since the connection owns the parser.
        parser_.emplace(server_.options,
                        [this](const Request& head) { return server_.handler.BodyLimit(head); });
        // One deadline for the whole header, however its bytes come.
        Arm(server_.options.headerTime);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = this->shared_from_this()](const error_code& ec, std::size_t) {
                                    if (ec) return self->Failed(ec);
                                    self->OnHeader();
                                });
    }

    void OnHeader() {
        Request& request = parser_->Taken();
        request.peer = peer_;
        if (forwarder_) {
            // A missing or unreadable header leaves the balancer's own address as the peer.
            if (auto client = ForwardedClient(request)) request.peer = std::move(*client);
        }
        // No body is expected, so the request is complete.
        if (parser_->is_done()) return Dispatch();
        // The client is holding its body back until told to go on. HTTP/1.0 has no such interim
        // answer, so there the body is simply read.
        if (parser_->ExpectsContinue() && parser_->Version() == 11) {
            phase_ = Phase::Body;
            Arm(server_.options.bodyTime);
            // Static, because the write still reads these bytes after this function has returned.
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(stream_, asio::buffer(kContinue),
                              [self = this->shared_from_this()](const error_code& ec, std::size_t) {
                                  if (ec) return self->Failed(ec);
                                  self->ReadBody();
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        phase_ = Phase::Body;
        // Starts the time afresh, so sending the interim answer does not shorten the body's share.
        Arm(server_.options.bodyTime);
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](const error_code& ec, std::size_t) {
                             if (ec) return self->Failed(ec);
                             self->Dispatch();
                         });
    }

    /// A read of the header or the body failed: answered when it is the client's fault.
    void Failed(const error_code& ec) {
        Disarm();
        if (phase_ == Phase::Closing) return;
        if (timedOut_) {
            // A TLS connection gets no 408; it is closed.
            if constexpr (kTls) return Close();
            return Refuse(408, false);
        }
        // Errors of the HTTP category come from the parser and mean a malformed or oversized
        // request, which is answered. Socket and TLS errors, and the two HTTP errors for a stream
        // that ended, leave nobody to answer.
        if (ec.category() != http::make_error_code(http::error::bad_method).category() ||
            ec == http::error::end_of_stream || ec == http::error::partial_message)
            return Close();  // the connection went, or broke
        Refuse(RefusalStatus(ec, *parser_), true);
    }

    void Dispatch() {
        Disarm();
        phase_ = Phase::Handling;
        // Copied out now, because the answer needs both after the parser is gone.
        keepAlive_ = parser_->keep_alive();
        version_ = parser_->Version();
        // Moved out of the parser, which is reset before a worker gets to the request.
        auto request = std::make_shared<Request>(std::move(parser_->Taken()));
        parser_.reset();
        const bool queued = server_.pool.TryPost([self = this->shared_from_this(), request] {
            Reply reply;
            try {
                reply = self->server_.handler.Handle(*request);
            } catch (const std::exception& failure) {
                // The details go to the log; the client gets a general 500.
                ServerLog::Error(std::string("a request failed: ") + failure.what());
                reply = ErrorReply(500, "the server failed");
            }
            // Decided once for both the header and Write, so the connection does what its answer
            // announced. Requests finishing after Stop end their connection here.
            const bool close = !self->keepAlive_ || self->server_.stopping.load();
            std::string out = Serialize(reply, close, self->version_);
            std::size_t sent = 0;
            if constexpr (!kTls) {
                // While its request is handled the worker has the socket to itself (no read,
                // write or deadline is under way on it): the answer goes out from here at once,
                // without waiting for an IO thread; what the socket does not take, they write.
                const ssize_t n = ::send(self->Socket().native_handle(), out.data(), out.size(),
                                         MSG_DONTWAIT | MSG_NOSIGNAL);
                // An error or a full socket leaves sent at 0, and the write on the strand then
                // waits or meets the error itself. If 200 of 500 bytes were taken, that write
                // starts at byte 200.
                if (n > 0) sent = static_cast<std::size_t>(n);
            }
            // Back to the strand: from here on the worker leaves the connection's state alone.
            asio::post(self->stream_.get_executor(), [self, out = std::move(out), sent, close]() mutable {
                self->Write(std::move(out), sent, close);
            });
        });
        // The pool did not take the request, so it is answered at once and the connection ends
        // instead of waiting for a free worker.
        if (!queued) Refuse(503, false);
    }

    /// Writes what is left of the answer after its first `sent` bytes; then the next request,
    /// or the close.
    void Write(std::string out, std::size_t sent, bool close) {
        // The usual end of a short plain answer: nothing is left to write, so no deadline is set.
        if (sent == out.size()) return close ? Close() : WaitForRequest();
        // The write refers to these bytes until it completes, so they have to live in the
        // connection.
        out_ = std::move(out);
        phase_ = Phase::Writing;
        Arm(server_.options.bodyTime);
        asio::async_write(stream_, asio::buffer(out_.data() + sent, out_.size() - sent),
                          [self = this->shared_from_this(), close](const error_code& ec, std::size_t) {
                              self->Disarm();
                              self->out_ = std::string();
                              if (ec || close) return self->Close();
                              self->WaitForRequest();
                          });
    }

    /// Answers the transport's own refusal and closes; with `linger`, what the client may still
    /// be sending of the request is read and dropped first (for a while, up to a bound), so that
    /// it reads the answer rather than a reset.
    void Refuse(int status, bool linger) {
        // Handle does not see such a request, so this call is how the handler learns of it.
        server_.handler.Refused(status);
        // Under TLS the close goes through the session's own shutdown instead.
        if constexpr (kTls) linger = false;
        parser_.reset();
        // Requests already buffered are dropped with it, since the connection is not used again.
        buffer_.clear();
        out_ = Serialize(ErrorReply(status, RefusalText(status)), true, 11);
        phase_ = Phase::Writing;
        Arm(server_.options.bodyTime);
        asio::async_write(stream_, asio::buffer(out_),
                          [self = this->shared_from_this(), linger](const error_code& ec, std::size_t) {
                              self->Disarm();
                              self->out_ = std::string();
                              if (ec || !linger) return self->Close();
                              self->Linger();
                          });
    }

    void Linger() {
        // Close does nothing in this phase, which is why Discard ends with CloseNow.
        phase_ = Phase::Closing;
        error_code ignored;
        // Ends the sending side alone: the client sees the answer finish while its remaining bytes
        // can still be read.
        Socket().shutdown(tcp::socket::shutdown_send, ignored);
        // One deadline for the whole discard; Discard does not renew it, so a slow sender cannot
        // stretch it.
        Arm(kLingerTime);
        Discard();
    }

    void Discard() {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(kReadChunk),
                                [self = this->shared_from_this()](const error_code& ec, std::size_t n) {
                                    self->lingered_ += n;
                                    // Ends on the client's close, on the deadline's cancel, or
                                    // once more than the bound has arrived.
                                    if (ec || self->lingered_ > kLingerBytes) return self->CloseNow();
                                    self->Discard();
                                });
    }

    void Close() {
        // Several callbacks may ask for the close; the first one carries it out.
        if (phase_ == Phase::Closing) return;
        phase_ = Phase::Closing;
        Disarm();
        if constexpr (kTls) {
            if (handshaken_) {
                // Bounds the wait for a client that does not answer the TLS shutdown; the cancel
                // then leads to CloseNow.
                Arm(kCloseTime);
                stream_.async_shutdown(
                    [self = this->shared_from_this()](const error_code&) { self->CloseNow(); });
                return;
            }
        }
        CloseNow();
    }

    void CloseNow() {
        phase_ = Phase::Closing;
        Disarm();
        error_code ignored;
        // Errors are ignored, as the client may be gone already. Closing makes pending operations
        // complete with an error, which releases their references to this object.
        Socket().shutdown(tcp::socket::shutdown_both, ignored);
        Socket().close(ignored);
    }

    HttpServer::State& server_;
    Stream stream_;
    asio::steady_timer timer_;
    // peer_ is the address given to the handler; key_ is what the connection counter counts under.
    const std::string peer_, key_;
    const bool forwarder_;  // a balancer's connection: its requests name their client
    std::list<std::weak_ptr<ConnectionBase>>::iterator entry_;
    bool registered_ = false;
    Phase phase_ = Phase::Idle;
    // May hold bytes beyond the current request; they are the start of the next one.
    beast::flat_buffer buffer_;
    std::optional<RequestParser> parser_;
    std::string out_;
    std::uint64_t armed_ = 0;  // which Arm the timer's wait belongs to
    bool timedOut_ = false;
    bool handshaken_ = false;
    bool keepAlive_ = false;
    int version_ = 11;
    std::size_t lingered_ = 0;
};

}  // namespace

void HttpServer::State::Accept() {
    // The new socket gets a strand of its own, which keeps its callbacks in turn whichever IO
    // thread runs them. One accept is pending at a time, so the paths through OnAccept call Accept
    // again, pause first, or stop for good.
    acceptor.async_accept(asio::make_strand(io), [this](const error_code& ec, tcp::socket socket) {
        OnAccept(ec, std::move(socket));
    });
}

void HttpServer::State::OnAccept(const error_code& ec, tcp::socket socket) {
    if (stopping.load() || !acceptor.is_open()) return;
    if (ec) {
        // Covers the process's own limit and the whole system's.
        if (ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system) {
            // Every descriptor is taken: the reserve's lets the connection waiting be taken
            // and closed, so that accept does not spin on it; then a short pause.
            reserve.Release();
            {
                error_code ignored;
                // Lives in this inner block so that it is closed, and its descriptor free again,
                // before the reserve takes one back.
                tcp::socket dropped(io);
                // Bind made the acceptor non-blocking, so this returns at once even if the waiting
                // client has left.
                acceptor.accept(dropped, ignored);
            }
            reserve.Take();
            handler.Refused(503);
            acceptPause.expires_after(std::chrono::milliseconds(20));
            acceptPause.async_wait([this](const error_code& waited) {
                // Stop cancels the timer, which arrives here as an error and ends the accepting.
                if (!waited) Accept();
            });
            return;
        }
        // Other errors concern the one connection that failed, so accepting goes on.
        return Accept();
    }
    error_code failed;
    const tcp::endpoint remote = socket.remote_endpoint(failed);
    // The client has already gone; nothing was counted for it yet.
    if (failed) return Accept();
    std::string peer = AddressText(remote.address());
    const bool forwarder = InAnyRange(options.forwardedFrom, peer);
    std::string key = ClientKey(peer);
    // Once this succeeds, the connection built below owes the matching Leave, which its destructor
    // makes.
    if (!counter.Enter(key, forwarder)) {
        RefuseAtDoor(socket);
        handler.Refused(503);
        return Accept();
    }
    // Small answers leave at once instead of waiting to be joined with later data; a failure is
    // harmless and ignored.
    socket.set_option(tcp::no_delay(true), failed);
    if (tls) {
        std::make_shared<Connection<ssl::stream<tcp::socket>>>(
            *this, ssl::stream<tcp::socket>(std::move(socket), *tls), std::move(peer), std::move(key),
            forwarder)
            ->Start();
    } else {
        std::make_shared<Connection<tcp::socket>>(*this, std::move(socket), std::move(peer), std::move(key),
                                                  forwarder)
            ->Start();
    }
    Accept();
}

void HttpServer::State::RefuseAtDoor(tcp::socket& socket) {
    // Over a connection limit: a 503 that fits any socket buffer, written without waiting
    // (in plain HTTP; a TLS client just sees the close), and the connection is gone.
    if (!tls) {
        // Built once and reused, so refusing costs little when many connections arrive.
        static const std::string k503 =
            Serialize(ErrorReply(503, "too many connections; try again soon"), true, 11);
        ::send(socket.native_handle(), k503.data(), k503.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        char drop[4096];
        // Takes in up to 16 times 4096 bytes, 64 KiB, that have already arrived: closing with
        // unread data makes TCP send a reset, which could cost the client the answer.
        for (int i = 0; i < 16 && ::recv(socket.native_handle(), drop, sizeof drop, MSG_DONTWAIT) > 0; ++i) {
        }
    }
    error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

namespace {

/// The connections at once that the descriptors allow, with some kept for the store, the
/// replay workers' pipes and the log.
int ConnectionsAllowed(int wanted) {
    const long descriptors = RaiseDescriptorLimit();
    // A quarter of the descriptors, held between 64 and 512. With 1024 descriptors 256 are spared
    // and up to 768 connections allowed; with 8192 it is 512 and 7680.
    const long spare = std::max(64L, std::min(512L, descriptors / 4));
    // At least 16 even when the descriptors or the setting would give fewer.
    const int allowed = static_cast<int>(std::max(16L, std::min<long>(wanted, descriptors - spare)));
    if (allowed < wanted)
        ServerLog::Info("connections at once: " + std::to_string(allowed) + ", what " +
                        std::to_string(descriptors) + " descriptors allow");
    return allowed;
}

}  // namespace

// Works out the connection limit, which also raises the descriptor limit, before the state is
// built. The handler is kept by reference and has to outlive the server, while the options are
// copied.
HttpServer::HttpServer(RequestHandler& handler, const std::optional<TlsFiles>& tls,
                       const TransportOptions& transport)
    : state_(std::make_unique<State>(handler, transport, ConnectionsAllowed(transport.connections))) {
    State& s = *state_;
    if (tls) {
        try {
            s.tls.emplace(ssl::context::tls_server);
            // With the older protocols ruled out, TLS 1.2 and newer remain.
            s.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                               ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                               ssl::context::single_dh_use);
            SSL_CTX_set_options(s.tls->native_handle(), SSL_OP_NO_RENEGOTIATION);
            SSL_CTX_set_mode(s.tls->native_handle(),
                             SSL_MODE_RELEASE_BUFFERS);  // an idle connection keeps none
            // Loaded before the key, so that OpenSSL can check that the two belong together.
            s.tls->use_certificate_chain_file(tls->certificate);
            s.tls->use_private_key_file(tls->privateKey, ssl::context::pem);
        } catch (const boost::system::system_error&) {
            throw std::runtime_error("cannot load the TLS certificate or key");
        }
    }
}

// Defined here, where State is a complete type, as its unique_ptr needs for the deletion.
HttpServer::~HttpServer() = default;

int HttpServer::Bind(const std::string& host, int port) {
    State& s = *state_;
    try {
        tcp::resolver resolver(s.io);
        const auto found = resolver.resolve(host, std::to_string(port),
                                            tcp::resolver::passive | tcp::resolver::numeric_service);
        // The first address found is the one listened on, even if the host has several.
        const tcp::endpoint endpoint = found.begin()->endpoint();
        s.acceptor.open(endpoint.protocol());
        // Lets a restarted server bind while connections of the last run still linger in the
        // system.
        s.acceptor.set_option(tcp::acceptor::reuse_address(true));
        s.acceptor.bind(endpoint);
        s.acceptor.listen(SOMAXCONN);
        s.acceptor.non_blocking(true);
        // Read back from the socket, so that port 0 yields the port the system picked.
        return s.acceptor.local_endpoint().port();
    } catch (const boost::system::system_error&) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    }
}

void HttpServer::Serve() {
    State& s = *state_;
    // Set before any thread runs, or run() could find nothing to do and return at once.
    s.work.emplace(asio::make_work_guard(s.io));
    asio::post(s.acceptor.get_executor(), [&s] {
        // If Stop was called before Serve, its posted work runs first and no accept is started.
        if (!s.stopping.load()) s.Accept();
    });
    const auto run = [&s] {
        for (;;) {
            try {
                // An exception from a callback comes out of run(); the loop logs it and goes back
                // in, so the thread is not lost.
                s.io.run();
                return;
            } catch (const std::exception& failure) {
                ServerLog::Error(std::string("the transport failed: ") + failure.what());
            }
        }
    };
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread is one of them: with ioThreads at 4, three more are
    // started.
    for (int i = 1; i < s.options.ioThreads; ++i) threads.emplace_back(run);
    run();
    for (auto& thread : threads) thread.join();
    // Comes after the IO threads have ended. A queued request holds its connection, and so the
    // work guard, until it is answered, so requests under way are not cut off.
    s.pool.Stop();
}

// Posts the work to the acceptor's strand and returns at once; Serve returns later, when the open
// requests are done. A second call changes nothing.
void HttpServer::Stop() {
    State* s = state_.get();
    asio::post(s->acceptor.get_executor(), [s] {
        if (s->stopping.exchange(true)) return;
        error_code ignored;
        s->acceptor.close(ignored);
        s->acceptPause.cancel();
        // Strong references are gathered under the lock and used after it. If a last reference
        // were dropped while the lock was held, the destructor's Unregister would wait for the
        // same mutex.
        std::vector<std::shared_ptr<ConnectionBase>> open;
        {
            std::lock_guard lock(s->registryMutex);
            for (auto& weak : s->registry)
                if (auto connection = weak.lock()) open.push_back(std::move(connection));
        }
        for (auto& connection : open) connection->CloseIfIdle();
        // Let go before the check below, so that this list does not itself keep a finished
        // connection registered.
        open.clear();
        // Needed when no connection is open, as no Unregister would follow to do it.
        s->ReleaseIfDone();
    });
}

int HttpServer::OpenConnections() const {
    return state_->counter.Open();
}

int HttpServer::ConnectionLimit() const {
    // The limit in force, which can differ from the number asked for in the options.
    return state_->connectionLimit;
}
