/*
 * Turns HTTP/1 bytes into a Request through callbacks that Beast's parser makes in wire order:
 * request line, fields, end of header, then body pieces. The request line sets the body limit that
 * the later steps check against. A callback that refuses a request records its own status and sets
 * an error code, which stops the parse; RefusalStatus later turns the two into one answer.
 * ParseRequest drives the same parser over a buffer already in memory.
 */
#include "server/http/request_parser.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <cctype>
#include <limits>

namespace http = boost::beast::http;

namespace {

// Compares without regard to case; the casts matter because tolower is undefined for a negative
// char.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// The options are held by reference, so they must outlive the parser.
RequestParser::RequestParser(const TransportOptions& options,
                             std::function<std::size_t(const Request&)> bodyLimit)
    : options_(options), bodyLimitOf_(std::move(bodyLimit)) {
    header_limit(static_cast<std::uint32_t>(options.headerBytes));
    // Ours is the route's, checked as the body comes (Append); the library's stays out of the way.
    body_limit(std::numeric_limits<std::uint64_t>::max());
}

void RequestParser::on_request_impl(http::verb, string_view method, string_view target, int version,
                                    error_code& ec) {
    if (target.size() > options_.uriBytes) {
        // Recorded beside the error code because bad_target alone would be answered 400.
        refusal_ = 414;
        ec = http::error::bad_target;
        return;
    }
    request_.method.assign(method.data(), method.size());
    request_.target.assign(target.data(), target.size());
    version_ = version;
    // Only method and target are filled in at this point, so the limit cannot depend on a header.
    // With no callback it is 0, and any body is refused.
    bodyLimit_ = bodyLimitOf_ ? bodyLimitOf_(request_) : 0;
}

void RequestParser::on_response_impl(int, string_view, int, error_code& ec) {
    ec = http::error::bad_version;
}

void RequestParser::on_field_impl(http::field, string_view name, string_view value, error_code& ec) {
    // With a limit of 64, the 65th field is refused; repeated names count each time and stay
    // separate entries.
    if (request_.headers.size() >= options_.headerFields) {
        refusal_ = 431;
        ec = http::error::header_limit;
        return;
    }
    request_.headers.emplace_back(std::string(name.data(), name.size()),
                                  std::string(value.data(), value.size()));
    if (SameText({name.data(), name.size()}, "Expect"))
        expectsContinue_ = SameText({value.data(), value.size()}, "100-continue");
}

void RequestParser::on_header_impl(error_code& ec) {
    // A declared length over the limit is refused here, before any body is read, which also bounds
    // the reserve in on_body_init_impl.
    if (const auto length = content_length(); length && *length > bodyLimit_) {
        refusal_ = 413;
        ec = http::error::body_limit;
    }
}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) {
    if (length) request_.body.reserve(static_cast<std::size_t>(*length));
}

std::size_t RequestParser::on_body_impl(string_view body, error_code& ec) {
    return Append(body, ec);
}

void RequestParser::on_chunk_header_impl(std::uint64_t size, string_view, error_code& ec) {
    // The subtraction cannot wrap, since Append never lets the body outgrow the limit. With a
    // limit of 10 and 8 bytes held, a chunk announcing 3 is refused before its data arrives.
    if (size > bodyLimit_ - request_.body.size()) {
        refusal_ = 413;
        ec = http::error::body_limit;
    }
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code& ec) {
    return Append(body, ec);
}

void RequestParser::on_finish_impl(error_code&) {}

// Takes a piece whole or not at all, for plain and chunked bodies alike.
std::size_t RequestParser::Append(string_view body, error_code& ec) {
    if (body.size() > bodyLimit_ - request_.body.size()) {
        refusal_ = 413;
        ec = http::error::body_limit;
        return 0;
    }
    request_.body.append(body.data(), body.size());
    return body.size();
}

ParsedRequest ParseRequest(std::string_view bytes, const TransportOptions& options,
                           const std::function<std::size_t(const Request&)>& bodyLimit) {
    ParsedRequest parsed;
    RequestParser parser(options, bodyLimit);
    // Without eager, put would stop at the end of the header instead of going on into the body.
    parser.eager(true);
    boost::beast::error_code ec;
    std::size_t used = 0;
    while (!parser.is_done()) {
        const std::size_t n = parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
        used += n;
        if (ec == http::error::need_more || (!ec && n == 0)) {
            // The parser is local, so after -1 the caller has to pass the request again from its
            // first byte.
            parsed.status = -1;
            // The header's limit holds whatever the reads bring: more bytes than it with no
            // header's end among them is a refusal, not a wait.
            if (!parser.is_header_done() && bytes.size() > options.headerBytes)
                parsed.status = RefusalStatus(http::error::header_limit, parser);
            return parsed;
        }
        if (ec) {
            parsed.status = RefusalStatus(ec, parser);
            return parsed;
        }
    }
    parsed.request = std::move(parser.Taken());
    // Bytes past this count belong to whatever follows the request.
    parsed.consumed = used;
    parsed.keepAlive = parser.keep_alive();
    return parsed;
}

int RefusalStatus(const boost::beast::error_code& ec, RequestParser& parser) {
    if (parser.Refusal()) return parser.Refusal();
    // The request line is read as soon as it is whole: one that never was ran past the limit alone.
    if (ec == http::error::header_limit) return parser.Taken().method.empty() ? 414 : 431;
    if (ec == http::error::body_limit) return 413;
    return 400;
}
