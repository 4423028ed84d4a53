/*
 * Reads parts out of a stored request for the handlers and builds their replies. Path, Header and
 * Query search the request's own strings on every call and change nothing. Query splits the raw
 * target first and decodes names and values afterwards through PercentDecode, so an escaped '&' or
 * '=' stays inside its value.
 */
#include "server/api/request.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// With no '?', find gives npos and substr takes the whole target. The view points into target, so
// it lasts only while that string is unchanged.
std::string_view Request::Path() const {
    const std::string_view all(target);
    return all.substr(0, all.find('?'));
}

std::optional<std::string_view> Request::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (SameName(key, name)) return std::string_view(value);
    return std::nullopt;
}

std::optional<std::string> Request::Query(std::string_view name) const {
    const auto question = target.find('?');
    if (question == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(target).substr(question + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const auto equals = pair.find('=');
        const auto key = PercentDecode(pair.substr(0, equals), true);
        // A name with a broken escape is passed over, but a broken value under the matching name
        // ends the search with nothing, even if the name occurs again later.
        if (!key || *key != name) continue;
        if (equals == std::string_view::npos) return std::string();
        if (auto value = PercentDecode(pair.substr(equals + 1), true)) return value;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has i + 2 == 2 and size 2 and is refused,
            // while "%41" gives 4 * 16 + 1 = 65, 'A'.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(plusIsSpace && c == '+' ? ' ' : c);
        }
    }
    return out;
}

Reply Reply::Json(const OrderedJson& json, int status) {
    return {status, ToCompactJson(json), "application/json", {}};
}

Reply Reply::Text(std::string text, std::string contentType) {
    return {200, std::move(text), std::move(contentType), {}};
}
