// Compact, field-ordered writing and by-name reading of plain records, over nlohmann/json.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

/// A parsed document, read by field name.
using Json = nlohmann::json;
/// A document that keeps its fields in the order they were added, for writing records.
using OrderedJson = nlohmann::ordered_json;

/// Parses a document; nullopt when the text is not valid JSON. Never throws.
inline std::optional<Json> ParseJson(std::string_view text) {
    // The parser stops at a NUL byte as at the end of the text; what follows would pass unseen.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    try {
        Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (parsed.is_discarded()) return std::nullopt;
        return parsed;
    } catch (...) {
        return std::nullopt;
    }
}

/// The document as one line with no whitespace; text that is not UTF-8 is written as U+FFFD.
inline std::string ToCompactJson(const OrderedJson& document) {
    try {
        return document.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    } catch (...) {
        return {};
    }
}
