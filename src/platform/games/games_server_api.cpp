/*
 * Turns calls on the games server into HTTP exchanges and its JSON answers into plain values. A
 * parsed URL gives the connection its host, port and TLS choice, and its base path goes before the
 * path of a request. Requests go through GamesServerApi::Send, which reports a missing answer as
 * status 0 with a reason; a player's calls go through GamesSession, which adds a token and renews
 * it. The GamesWire helpers shape bytes and identifiers for requests and read the bodies that come
 * back, taking a missing field as an empty value.
 */
#include "platform/games/games_server_api.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/games/http_connection.h"

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The whole text has to be the number. from_chars stops at the first character it cannot use, so
// the end check turns away "80a", while "70000" parses and then fails the range check.
std::optional<int> ReadPort(std::string_view text) {
    int port = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

}  // namespace

std::optional<GamesServerUrl> GamesServerUrl::Parse(std::string_view url, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<GamesServerUrl> {
        if (error) *error = why;
        return std::nullopt;
    };
    GamesServerUrl parsed;
    if (url.starts_with("http://")) {
        url.remove_prefix(7);
    } else if (url.starts_with("https://")) {
        parsed.tls = true;
        url.remove_prefix(8);
    } else {
        return fail("a games server's URL begins with http:// or https://");
    }
    const std::size_t slash = url.find('/');
    std::string_view authority = url.substr(0, slash);
    if (slash != std::string_view::npos) {
        // Trailing slashes go because endpoint paths begin with their own '/': "/games/" becomes
        // "/games", and a lone "/" becomes empty.
        std::string_view path = url.substr(slash);
        while (path.ends_with('/')) path.remove_suffix(1);
        // basePath is put before endpoint paths unescaped, so a '?' or '#' in it would turn what
        // follows into a query or a fragment.
        for (char c : path)
            if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#' || c == '%' || c == '\\')
                return fail("the URL's path may hold letters, digits and '/' only");
        parsed.basePath = std::string(path);
    }
    if (authority.find('@') != std::string_view::npos) return fail("the URL names no user");
    std::string_view portText;
    // The colons of an IPv6 address look like the one before a port, so brackets are handled
    // apart: the text between them is the host, and only a ':' right after the ']' can begin a
    // port.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return fail("an IPv6 address in brackets lacks its ']'");
        parsed.host = std::string(authority.substr(1, close - 1));
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return fail("after the ']' comes the port, as :PORT");
        if (!rest.empty()) portText = rest.substr(1);
    } else {
        const std::size_t colon = authority.rfind(':');
        parsed.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (parsed.host.empty()) return fail("the URL names no host");
    // A ':' passes because an IPv6 host keeps its colons once the brackets are gone.
    for (char c : parsed.host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':'))
            return fail("the URL's host may hold letters, digits, '.' and '-' only");
    // Empty both when no port was given and when the text ends in a bare ':'; the scheme then
    // decides.
    if (portText.empty()) {
        parsed.port = parsed.tls ? 443 : 80;
    } else if (auto port = ReadPort(portText)) {
        parsed.port = *port;
    } else {
        return fail("the URL's port is a number from 1 to 65535");
    }
    return parsed;
}

std::string GamesServerUrl::Text() const {
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(tls ? "https://" : "http://") + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) +
           basePath;
}

std::string GamesAnswer::Describe() const {
    if (status == 0) return failure.empty() ? std::string("no answer") : failure;
    std::string text = "HTTP " + std::to_string(status);
    // contains() has to come before the lookup: on a const Json, operator[] with a missing key is
    // undefined behaviour.
    if (body.is_object() && body.contains("error") && body["error"].is_string())
        text += ": " + body["error"].get<std::string>();
    return text;
}

// --- The connection ------------------------------------------------------------------------------

struct GamesServerApi::Connection {
    std::unique_ptr<HttpConnection> http;
    std::string problem;  ///< why there is none
};

GamesServerApi::GamesServerApi(GamesServerUrl url) : GamesServerApi(std::move(url), Timeouts{}) {}

GamesServerApi::GamesServerApi(GamesServerUrl url, Timeouts timeouts)
    : url_(std::move(url)), connection_(std::make_unique<Connection>()) {
    // Reads url_ and not url, which has been moved from by now. Without a connection http is null
    // and the constructor still finishes; Send then reports the problem on each call.
    connection_->http =
        OpenHttpConnection({url_.host, url_.port, url_.tls, timeouts.connect, timeouts.read}, connection_->problem);
}

// Defined here because destroying the unique_ptr needs the full Connection type, which the header
// only declares.
GamesServerApi::~GamesServerApi() = default;

void GamesServerApi::Stop() {
    // The flag goes up before the connection is stopped, so a Send that starts afterwards fails at
    // its first check and begins no new exchange.
    stopped_ = true;
    if (connection_->http) connection_->http->Stop();
}

// Status 0 with a reason comes back in three cases: stopped, no connection, or an exchange that
// brought no HTTP status. Otherwise the server's status is passed on as it is, errors included, so
// callers have to test it.
GamesAnswer GamesServerApi::Send(const std::string& method, const std::string& path, const Json& body,
                                 const std::string& token, const Headers& extra) {
    GamesAnswer answer;
    if (stopped_) {
        answer.failure = "the game is ending";
        return answer;
    }
    if (!connection_->http) {
        answer.failure = "cannot reach " + url_.Text() + ": " + connection_->problem;
        return answer;
    }
    Headers headers;
    if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
    headers.insert(headers.end(), extra.begin(), extra.end());
    // A null body has to become empty text here, because dump() would write the word null as the
    // content.
    const std::string content = body.is_null() ? std::string() : body.dump();
    const HttpExchange exchange = connection_->http->Send(method, url_.basePath + path, headers, content);
    if (exchange.status == 0) {
        answer.failure = "cannot reach " + url_.Text() + " (" + exchange.failure + ")";
        return answer;
    }
    answer.status = exchange.status;
    // A body that does not parse becomes null and leaves the status alone, so a 502 with an HTML
    // page is still reported as a 502.
    answer.body = ParseJson(exchange.body).value_or(Json());
    if (answer.status == 429) {
        // The 1 stands when the header is missing or does not begin with a number, as a date does,
        // because from_chars leaves its target alone on failure. "120" gives 120, "0" is raised to
        // 1 and "90000" is cut to 3600.
        int seconds = 1;
        const std::string& after = exchange.retryAfter;
        std::from_chars(after.data(), after.data() + after.size(), seconds);
        answer.retryAfterS = std::clamp(seconds, 1, 3600);
    }
    return answer;
}

// --- A player's session --------------------------------------------------------------------------

GamesSession::GamesSession(GamesServerApi& api, GamesAccount account) : api_(api), account_(std::move(account)) {}

GamesAnswer GamesSession::Open() {
    // The old token goes first, so a failed attempt leaves the session without one and the next
    // Call opens again.
    token_.clear();
    GamesAnswer answer =
        api_.Send("POST", "/v1/sessions", Json{{"playerId", account_.playerId}, {"secret", account_.secret}});
    if (!answer.Ok()) return answer;
    const Json& body = answer.body;
    if (!body.is_object() || !body.contains("token") || !body["token"].is_string()) {
        // A success without a usable token is turned into status 0, which makes Ok() false and
        // lets Passing() count it among the failures that may pass.
        answer.status = 0;
        answer.failure = "the server's answer to a session holds no token";
        return answer;
    }
    token_ = body["token"].get<std::string>();
    // A session is opened again a minute before it would run out, so that no call meets the end.
    std::int64_t lifetime = 3600;
    if (auto given = body.find("expiresInS"); given != body.end() && given->is_number_integer())
        lifetime = given->get<std::int64_t>();
    // Above 120 seconds the renewal comes 60 seconds early, otherwise at half the time: 3600 gives
    // 3540, 121 gives 61 and 120 gives 60. The floor of 1 covers lifetimes of 1, 0 or less.
    lifetime = std::max<std::int64_t>(lifetime > 120 ? lifetime - 60 : lifetime / 2, 1);
    // steady_clock keeps the renewal time right when the system's wall clock is set.
    renewAt_ = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
    return answer;
}

// A failed Open is returned in place of the call's answer, so a 401 from here can mean that the
// secret was refused. The call is repeated once at most; a second 401 goes back to the caller
// instead of starting a loop.
GamesAnswer GamesSession::Call(const std::string& method, const std::string& path, const Json& body,
                               const Headers& headers) {
    if (token_.empty() || std::chrono::steady_clock::now() >= renewAt_) {
        GamesAnswer opened = Open();
        if (!opened.Ok()) return opened;
    }
    GamesAnswer answer = api_.Send(method, path, body, token_, headers);
    if (answer.status != 401) return answer;
    // The server forgot the session, or it ran out: a new one, and the call once more.
    GamesAnswer opened = Open();
    if (!opened.Ok()) return opened;
    return api_.Send(method, path, body, token_, headers);
}

// --- How bytes and identifiers travel ------------------------------------------------------------

namespace GamesWire {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Three bytes make a 24-bit number that is cut into four 6-bit indexes. Missing bytes count as
// zero, and '=' stands for the indexes they would have filled: the single byte 0x4D gives n =
// 0x4D0000, indexes 19 and 16, and so "TQ==".
std::string EncodeBase64(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // '=' counts as padding only at the end of the last group; anywhere else value() answers
        // -1 for it and the text is refused.
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        if (pad == 1 && text[i + 2] == '=') return std::nullopt;  // "x=y=" is no padding
        // Rebuilds the 24-bit number with padding as zeros. "TQ==" gives 0x4D0000 and one byte,
        // 0x4D; "TR==" gives 0x4D1000, whose leftover bits are not zero, and is refused.
        std::uint32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            const int v = k >= 4 - pad ? 0 : value(text[i + k]);
            if (v < 0) return std::nullopt;
            n = (n << 6) | static_cast<std::uint32_t>(v);
        }
        // The bits the padding leaves over must be zero, so that each text has one reading.
        if ((pad == 1 && (n & 0xFF) != 0) || (pad == 2 && (n & 0xFFFF) != 0)) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(n >> 16));
        if (pad < 2) bytes.push_back(static_cast<std::uint8_t>(n >> 8));
        if (pad < 1) bytes.push_back(static_cast<std::uint8_t>(n));
    }
    return bytes;
}

std::string PathPart(std::string_view id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string part;
    for (char c : id) {
        // Made unsigned so that the shift and the mask give two valid hex digits for bytes above
        // 0x7F too; a '/' becomes "%2F".
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            part += c;
        } else {
            part += '%';
            part += kHex[byte >> 4];
            part += kHex[byte & 15];
        }
    }
    // "." and ".." are path steps, not names.
    if (part == "." || part == "..") part = part == "." ? "%2E" : "%2E%2E";
    return part;
}

namespace {

// A number written with a fraction is not an integer to the JSON library, so 3.0 reads as 0.
std::int64_t Integer(const Json& object, const char* name) {
    if (!object.is_object()) return 0;
    auto found = object.find(name);
    return found != object.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

std::string Text(const Json& object, const char* name) {
    if (!object.is_object()) return {};
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool Flag(const Json& object, const char* name) {
    if (!object.is_object()) return false;
    auto found = object.find(name);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

// Fails only on text that is not base64. A missing "data" reads as "", which decodes to no bytes,
// and so gives a copy with empty data.
std::optional<SavedGameCopy> ReadSavedGameCopy(const Json& body) {
    std::optional<std::vector<std::uint8_t>> data = DecodeBase64(Text(body, "data"));
    if (!data) return std::nullopt;
    return SavedGameCopy{Text(body, "description"), std::max<std::int64_t>(0, Integer(body, "playedTimeMs")),
                         Integer(body, "version"), std::move(*data)};
}

// Keeps the server's order and skips items that are not objects. The check for an empty self
// matters because an entry without a playerId reads as "" and would otherwise be marked as the
// player's own.
std::vector<LeaderboardEntry> ReadEntries(const Json& body, const std::string& self) {
    std::vector<LeaderboardEntry> entries;
    if (!body.is_object() || !body.contains("entries") || !body["entries"].is_array()) return entries;
    for (const Json& entry : body["entries"])
        if (entry.is_object())
            entries.push_back({Integer(entry, "rank"), Text(entry, "name"), Integer(entry, "score"),
                               !self.empty() && Text(entry, "playerId") == self});
    return entries;
}

std::vector<AchievementState> ReadAchievements(const Json& body) {
    std::vector<AchievementState> states;
    if (!body.is_object() || !body.contains("achievements") || !body["achievements"].is_array()) return states;
    for (const Json& item : body["achievements"]) {
        if (!item.is_object()) continue;
        AchievementState state{Text(item, "id"), 0, Flag(item, "unlocked")};
        if (auto percent = item.find("percent"); percent != item.end() && percent->is_number()) {
            const double value = percent->get<double>();
            // clamp would let NaN through, so a value that is not finite becomes 0 instead; 250 is
            // held to 100.
            state.percent = std::isfinite(value) ? std::clamp(value, 0.0, 100.0) : 0;
        }
        states.push_back(std::move(state));
    }
    return states;
}

}  // namespace GamesWire
