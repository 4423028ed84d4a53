// Client addresses as the limits see them, and ranges of them written as CIDR ("127.0.0.0/8",
// "::1/128", "10.1.2.3"), for the options that open a door to some addresses only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A range of IPv4 or IPv6 addresses.
class AddressRange {
public:
    /// "ADDRESS/BITS" or a bare address (all its bits); nothing when it is neither.
    static std::optional<AddressRange> Parse(std::string_view text);

    /// Whether the address (as text, "127.0.0.2", "::1", an IPv4-mapped "::ffff:1.2.3.4") is in
    /// the range; false for text that is no address.
    bool Contains(std::string_view address) const;

    std::string Text() const;

private:
    bool v6_ = false;
    unsigned char bytes_[16] = {};
    int bits_ = 0;
};

/// 127.0.0.0/8 and ::1.
std::vector<AddressRange> LoopbackRanges();

/// Whether any of the ranges holds the address.
bool InAnyRange(const std::vector<AddressRange>& ranges, std::string_view address);

/// The key a client address is counted under: an IPv4 address itself (an IPv4-mapped IPv6 one
/// as IPv4), an IPv6 address by its /64, the block one subscriber is given. The text as it is
/// when it is no address.
std::string ClientKey(std::string_view address);
