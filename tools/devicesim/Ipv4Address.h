#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devicesim {

// An IPv4 address as four bytes, first group of the dotted text first (the
// order of the wire and of in_addr).
struct Ipv4Address {
    std::array<std::uint8_t, 4> bytes{};

    // Strict dotted-decimal form, four groups of 0 to 255.
    static std::optional<Ipv4Address> Parse(std::string_view text);
    static Ipv4Address FromInAddr(in_addr address);
    std::string ToString() const;

    // 127.0.0.0/8: always local, nothing to assign.
    bool IsLoopback() const { return bytes[0] == 127; }
    bool IsMulticast() const { return bytes[0] >= 224 && bytes[0] <= 239; }
    // An address a device can take as its own: not 0.0.0.0/8, not multicast,
    // not the reserved range or the broadcast address above it.
    bool IsUsableByDevice() const { return bytes[0] != 0 && bytes[0] < 224; }

    bool operator==(const Ipv4Address&) const = default;
};

}  // namespace devicesim
