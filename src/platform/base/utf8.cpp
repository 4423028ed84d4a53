#include "platform/base/utf8.h"

std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
    if (at >= text.size()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || at + length > text.size()) return std::nullopt;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    at += length;
    return c;
}

bool IsUnprintable(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||  // controls
           c == 0x2028 || c == 0x2029 ||             // line and paragraph separators
           (c >= 0x202A && c <= 0x202E) ||           // bidirectional embeddings and overrides
           (c >= 0x2066 && c <= 0x2069) ||           // bidirectional isolates
           c == 0xFEFF;                              // byte-order mark
}

std::size_t Utf8Characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count)
        if (!NextCodePoint(text, at)) ++at;
    return count;
}

std::string DropLastCharacter(std::string_view text) {
    if (text.empty()) return {};
    std::size_t end = text.size() - 1;
    // Back over up to three continuation bytes to the lead byte of the last sequence.
    while (end > 0 && text.size() - end < 4 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::size_t at = end;
    // A lead byte whose sequence does not run to the end is a broken byte of its own.
    if (!NextCodePoint(text, at) || at != text.size()) end = text.size() - 1;
    return std::string(text.substr(0, end));
}
