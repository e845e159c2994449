#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "support/HexBytes.h"

// A UDP datagram together with the IPv4 header that carries it, as a raw
// socket reads and writes it. Addresses are in the order of the wire.
struct UdpPacket {
    using Address = std::array<std::uint8_t, 4>;

    Address source{};
    Address destination{};
    unsigned sourcePort = 0;
    unsigned destinationPort = 0;
    int ttl = 0;
    Bytes payload;

    // The largest payload that one IPv4 packet can carry.
    static constexpr std::size_t kMaxPayload = 65535 - 20 - 8;

    // The packet with a 20-byte header (its checksum filled in, no options,
    // not fragmented) and no UDP checksum; nothing when the payload does not
    // fit.
    std::optional<Bytes> Encode() const;
    // The fields of a whole, unfragmented IPv4 packet of UDP, or nothing for
    // anything else (another protocol, a cut or inconsistent header).
    static std::optional<UdpPacket> Decode(const std::uint8_t* data, std::size_t size);
};
