/*
 * Parses addresses and CIDR ranges into network-order bytes, tests whether one holds the other,
 * and makes the key a client is counted under. All text goes through ReadAddress, which brings
 * IPv4-mapped IPv6 down to plain IPv4, so both spellings of a client match the same ranges and
 * share one key.
 */
#include "server/base/address_range.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace {

/// The address's bytes, IPv4-mapped IPv6 taken as IPv4; false when it is no address.
bool ReadAddress(std::string_view text, bool& v6, unsigned char (&bytes)[16]) {
    // inet_pton needs a terminating NUL, which a view does not promise.
    const std::string copy(text);
    std::memset(bytes, 0, sizeof bytes);
    if (inet_pton(AF_INET, copy.c_str(), bytes) == 1) {
        v6 = false;
        return true;
    }
    if (inet_pton(AF_INET6, copy.c_str(), bytes) != 1) return false;
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(bytes, kMapped, sizeof kMapped) == 0) {
        std::memmove(bytes, bytes + 12, 4);
        std::memset(bytes + 4, 0, 12);
        v6 = false;
        return true;
    }
    v6 = true;
    return true;
}

}  // namespace

std::optional<AddressRange> AddressRange::Parse(std::string_view text) {
    AddressRange range;
    const auto slash = text.find('/');
    if (!ReadAddress(text.substr(0, slash), range.v6_, range.bytes_)) return std::nullopt;
    const int most = range.v6_ ? 128 : 32;
    // Stays as it is for a bare address, which is thus a range of one. A slash with nothing after
    // it is refused below.
    range.bits_ = most;
    if (slash != std::string_view::npos) {
        const std::string_view bits = text.substr(slash + 1);
        auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), range.bits_);
        if (bits.empty() || ec != std::errc() || end != bits.data() + bits.size() || range.bits_ < 0 ||
            range.bits_ > most)
            return std::nullopt;
    }
    return range;
}

bool AddressRange::Contains(std::string_view address) const {
    bool v6 = false;
    unsigned char bytes[16];
    if (!ReadAddress(address, v6, bytes) || v6 != v6_) return false;
    const int whole = bits_ / 8, rest = bits_ % 8;
    if (std::memcmp(bytes, bytes_, static_cast<std::size_t>(whole)) != 0) return false;
    // Also keeps a /128 from reading bytes[16], one past the end.
    if (rest == 0) return true;
    const unsigned char mask = static_cast<unsigned char>(0xFF << (8 - rest));
    return (bytes[whole] & mask) == (bytes_[whole] & mask);
}

std::string AddressRange::Text() const {
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(v6_ ? AF_INET6 : AF_INET, bytes_, text, sizeof text);
    return std::string(text) + "/" + std::to_string(bits_);
}

std::vector<AddressRange> LoopbackRanges() {
    return {*AddressRange::Parse("127.0.0.0/8"), *AddressRange::Parse("::1")};
}

bool InAnyRange(const std::vector<AddressRange>& ranges, std::string_view address) {
    for (const AddressRange& range : ranges)
        if (range.Contains(address)) return true;
    return false;
}

std::string ClientKey(std::string_view address) {
    bool v6 = false;
    unsigned char bytes[16];
    if (!ReadAddress(address, v6, bytes)) return std::string(address);
    char text[INET6_ADDRSTRLEN] = {};
    if (!v6) {
        inet_ntop(AF_INET, bytes, text, sizeof text);
        return text;
    }
    // Clears the low 64 bits, so 2001:db8::1 and 2001:db8::2 are both counted under
    // "2001:db8::/64".
    std::memset(bytes + 8, 0, 8);
    inet_ntop(AF_INET6, bytes, text, sizeof text);
    return std::string(text) + "/64";
}
