// Reading one request off the wire: Boost.Beast's HTTP/1 parser with the transport's limits,
// filling our own Request. The fuzzer feeds it bytes whole (ParseRequest).
#pragma once

#include <boost/beast/http/basic_parser.hpp>
#include <functional>
#include <string>
#include <string_view>

#include "server/api/request.h"
#include "server/http/http_transport.h"

class RequestParser final : public boost::beast::http::basic_parser<true> {
public:
    /// bodyLimit tells, from the request line, how large a body the request may carry.
    RequestParser(const TransportOptions& options, std::function<std::size_t(const Request&)> bodyLimit);

    /// The request read so far (whole once is_done()).
    Request& Taken() { return request_; }
    /// The status our own limits refused the request with (414, 431, 413), or 0.
    int Refusal() const { return refusal_; }
    /// HTTP/1.0 or 1.1, as 10 or 11.
    int Version() const { return version_; }
    /// Whether the header asked for "100 Continue" before the body.
    bool ExpectsContinue() const { return expectsContinue_; }

private:
    using error_code = boost::beast::error_code;
    using string_view = boost::beast::string_view;

    void on_request_impl(boost::beast::http::verb, string_view method, string_view target, int version,
                         error_code& ec) override;
    void on_response_impl(int, string_view, int, error_code& ec) override;
    void on_field_impl(boost::beast::http::field, string_view name, string_view value,
                       error_code& ec) override;
    void on_header_impl(error_code& ec) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code& ec) override;
    std::size_t on_body_impl(string_view body, error_code& ec) override;
    void on_chunk_header_impl(std::uint64_t size, string_view extensions, error_code& ec) override;
    std::size_t on_chunk_body_impl(std::uint64_t remain, string_view body, error_code& ec) override;
    void on_finish_impl(error_code& ec) override;

    std::size_t Append(string_view body, error_code& ec);

    const TransportOptions& options_;
    std::function<std::size_t(const Request&)> bodyLimitOf_;
    Request request_;
    std::size_t bodyLimit_ = 0;
    int refusal_ = 0;
    int version_ = 11;
    bool expectsContinue_ = false;
};

/// What reading a request off a connection came to: the request, or the status it is refused
/// with (0 when the bytes end before the request does, which is no refusal but a wait).
struct ParsedRequest {
    int status = 0;  // 0: a whole request; else 400, 413, 414, 431, or -1 for "more bytes"
    Request request;
    std::size_t consumed = 0;  // bytes of the input the request took
    bool keepAlive = false;
};

/// Reads the first request of the bytes as the server does, with the transport's limits.
ParsedRequest ParseRequest(std::string_view bytes, const TransportOptions& options,
                           const std::function<std::size_t(const Request&)>& bodyLimit);

/// The status a failed read of the header or body is answered with: the parser's own refusal,
/// 431 or 414 for a header over its limit (414 when the request line alone is), 413 for a body
/// over it, 400 for what is no HTTP.
int RefusalStatus(const boost::beast::error_code& ec, RequestParser& parser);
