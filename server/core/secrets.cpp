/*
 * Draws credentials from OpenSSL's random source, writes them as text, checks the form of those
 * that come back and hashes them. The hash covers the text exactly as written, dash included, so
 * NormalizeLinkCode has to rebuild the very spelling NewLinkCode produced, or a correct code would
 * not be found.
 */
#include "server/core/secrets.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr char kCodeAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";  // Crockford: no I, L, O, U
constexpr std::size_t kCodeSymbols = 10;
constexpr std::size_t kSecretBytes = 32;
constexpr std::size_t kSecretChars = 43;  // 256 bits in base64 without padding

template <std::size_t N>
std::array<std::uint8_t, N> RandomBytes() {
    std::array<std::uint8_t, N> bytes{};
    // A server that cannot draw random credentials must not hand out guessable ones.
    if (RAND_bytes(bytes.data(), static_cast<int>(N)) != 1) throw std::runtime_error("no random source");
    return bytes;
}

}  // namespace

std::string NewPlayerId() {
    std::string id;
    for (std::uint8_t byte : RandomBytes<16>()) {
        id += kHex[byte >> 4];
        id += kHex[byte & 15];
    }
    return id;
}

std::string NewSecret() {
    // 32 bytes hold 42 whole symbols and 4 bits over; the 33rd byte completes the 43rd symbol, and
    // the size test below stops there.
    const auto bytes = RandomBytes<kSecretBytes + 1>();  // one byte more than needed, its tail bits unused
    std::string text;
    std::uint32_t bits = 0;
    int count = 0;
    for (std::uint8_t byte : bytes) {
        // At most 12 bits are pending at a time, so what the shift pushes out of the 32-bit word
        // has already been written.
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6 && text.size() < kSecretChars) {
            count -= 6;
            text += kUrlAlphabet[(bits >> count) & 63];
        }
    }
    return text;
}

std::string NewLinkCode() {
    std::string code;
    for (std::uint8_t byte : RandomBytes<kCodeSymbols>()) {
        // True once, before the sixth symbol: the dash itself brings the size to 6.
        if (code.size() == 5) code += '-';
        code += kCodeAlphabet[byte & 31];  // 256 is a multiple of 32: every symbol equally likely
    }
    return code;
}

bool IsPlayerIdForm(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool IsSecretForm(std::string_view text) {
    if (text.size() != kSecretChars) return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

std::optional<std::string> NormalizeLinkCode(std::string_view typed) {
    // Bounds the work on overlong input while leaving room for stray spaces and dashes.
    if (typed.size() > 32) return std::nullopt;
    std::string symbols;
    for (char c : typed) {
        if (c == '-' || c == ' ') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Follows the upper-casing, so o, i and l are covered too: "o1il2 abcde" becomes
        // "01112-ABCDE".
        if (c == 'O') c = '0';
        if (c == 'I' || c == 'L') c = '1';
        if (std::string_view(kCodeAlphabet).find(c) == std::string_view::npos) return std::nullopt;
        symbols += c;
    }
    // Empty input, or nothing but dashes and spaces, ends here as well.
    if (symbols.size() != kCodeSymbols) return std::nullopt;
    return symbols.substr(0, 5) + '-' + symbols.substr(5);
}

std::string HashCredential(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-256 gives 32 bytes, so the result is 64 lowercase hex digits.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("no SHA-256");
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}
