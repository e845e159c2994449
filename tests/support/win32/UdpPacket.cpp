/*
 * Translates between UdpPacket and the raw bytes of an IPv4 packet carrying UDP. Encode lays out
 * the IP header, the UDP header and the payload in one buffer. Decode goes the other way, and
 * checks each length against the one around it before it reads what lies inside. Both use the same
 * helpers for 16-bit words in network byte order.
 */
#include "support/win32/UdpPacket.h"

#include <algorithm>

namespace {

constexpr std::size_t kIpHeader = 20;
constexpr std::size_t kUdpHeader = 8;
constexpr std::uint8_t kUdp = 17;

// The high byte comes first: 0x01 0x02 gives 258.
unsigned Word(const std::uint8_t* at) {
    return (static_cast<unsigned>(at[0]) << 8) | at[1];
}

void PutWord(std::uint8_t* at, std::size_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

// The ones' complement sum of the header's words, complemented.
unsigned HeaderChecksum(const std::uint8_t* header, std::size_t size) {
    unsigned long sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += Word(header + i);
    // Folding can carry again, hence the loop: 0x2FFFE becomes 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<unsigned>(~sum & 0xFFFF);
}

}  // namespace

std::optional<Bytes> UdpPacket::Encode() const {
    if (payload.size() > kMaxPayload)
        return std::nullopt;
    // Fields not set below stay 0; in the UDP checksum, 0 means that none was computed.
    Bytes packet(kIpHeader + kUdpHeader + payload.size(), 0);
    std::uint8_t* ip = packet.data();
    ip[0] = 0x45;  // version 4, five words of header
    PutWord(ip + 2, packet.size());
    ip[8] = static_cast<std::uint8_t>(ttl);
    ip[9] = kUdp;
    std::copy(source.begin(), source.end(), ip + 12);
    std::copy(destination.begin(), destination.end(), ip + 16);
    // Has to follow the other header fields, which it covers, and needs its own two bytes still 0
    // while summing.
    PutWord(ip + 10, HeaderChecksum(ip, kIpHeader));
    std::uint8_t* udp = ip + kIpHeader;
    PutWord(udp, sourcePort & 0xFFFF);
    PutWord(udp + 2, destinationPort & 0xFFFF);
    PutWord(udp + 4, kUdpHeader + payload.size());
    std::copy(payload.begin(), payload.end(), udp + kUdpHeader);
    return packet;
}

std::optional<UdpPacket> UdpPacket::Decode(const std::uint8_t* data, std::size_t size) {
    // The size test stands before the reads of data[0] and data[9], which a shorter buffer might
    // not hold.
    if (!data || size < kIpHeader || (data[0] >> 4) != 4 || data[9] != kUdp)
        return std::nullopt;
    // The low four bits count 4-byte words: 5 means 20 bytes, and more means options, which are
    // skipped.
    const std::size_t headerLength = static_cast<std::size_t>(data[0] & 0x0F) * 4;
    const std::size_t total = Word(data + 2);
    // More fragments, or a fragment's offset: no whole datagram.
    const bool fragment = (Word(data + 6) & 0x3FFF) != 0;
    // Once this passes, the whole UDP header lies inside the buffer; bytes beyond total are
    // allowed and ignored.
    if (headerLength < kIpHeader || total > size || total < headerLength + kUdpHeader || fragment)
        return std::nullopt;
    const std::uint8_t* udp = data + headerLength;
    const std::size_t udpLength = Word(udp + 4);
    if (udpLength < kUdpHeader || udpLength > total - headerLength)
        return std::nullopt;
    UdpPacket packet;
    std::copy(data + 12, data + 16, packet.source.begin());
    std::copy(data + 16, data + 20, packet.destination.begin());
    packet.ttl = data[8];
    packet.sourcePort = Word(udp);
    packet.destinationPort = Word(udp + 2);
    // The UDP length sets the payload's end, not the buffer's: a length of 12 gives 4 bytes, and 8
    // gives an empty payload.
    packet.payload.assign(udp + kUdpHeader, udp + udpLength);
    return packet;
}
