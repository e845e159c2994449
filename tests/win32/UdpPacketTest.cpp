// The IPv4 and UDP headers that the Windows test peer writes and reads on its
// raw sockets: what it writes reads back the same, and whatever else a raw
// socket brings is refused without reading past it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HexBytes.h"
#include "support/win32/UdpPacket.h"

namespace {

// Checks UdpPacket in both directions. Packets made here are encoded, one of them compared byte by
// byte, and decoded again at payload sizes from none to the largest; then packets written as hex,
// mostly one base with a field changed, go through Decode, which has to give the right payload
// size or nothing. The payload bytes are i * 13 cut to eight bits, 00 0d 1a for three of them, so
// that shifted data shows.
UdpPacket Sample(std::size_t payloadSize) {
    UdpPacket p;
    p.source = {127, 0, 0, 7};
    p.destination = {224, 0, 1, 40};
    p.sourcePort = 40007;
    p.destinationPort = 2887;
    p.ttl = 255;
    p.payload.resize(payloadSize);
    for (std::size_t i = 0; i < payloadSize; ++i)
        p.payload[i] = static_cast<std::uint8_t>(i * 13);
    return p;
}

TEST(UdpPacket, WritesAHeaderThatReadsBackWithEveryField) {
    const Bytes small = *Sample(3).Encode();
    // The total length 00 1f is 20 + 8 + 3 = 31 and the UDP length 00 0b is 8 + 3 = 11. The header
    // checksum is 5b 9e; the UDP checksum stays zero, which in IPv4 means that none was computed.
    EXPECT_EQ(ToHex(small),
              "45 00 00 1f 00 00 00 00 ff 11 5b 9e 7f 00 00 07 e0 00 01 28 "
              "9c 47 0b 47 00 0b 00 00 00 0d 1a");
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{3000}, UdpPacket::kMaxPayload}) {
        SCOPED_TRACE(size);
        const UdpPacket sent = Sample(size);
        const std::optional<Bytes> wire = sent.Encode();
        ASSERT_TRUE(wire);
        ASSERT_EQ(wire->size(), 28 + size);
        const std::optional<UdpPacket> read = UdpPacket::Decode(wire->data(), wire->size());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->source, sent.source);
        EXPECT_EQ(read->destination, sent.destination);
        EXPECT_EQ(read->sourcePort, sent.sourcePort);
        EXPECT_EQ(read->destinationPort, sent.destinationPort);
        EXPECT_EQ(read->ttl, sent.ttl);
        EXPECT_EQ(read->payload, sent.payload);
    }
    EXPECT_FALSE(Sample(UdpPacket::kMaxPayload + 1).Encode());
}

struct DecodeCase {
    const char* name;
    std::string hex;  // the packet as read
    int payloadSize;  // -1: refused
};

// A 20-byte header of a 31-byte packet of UDP and its 8-byte UDP header (11
// bytes long), followed by the three payload bytes 00 0d 1a.
const std::string kIp = "45 00 00 1f 00 00 00 00 ff 11 00 00 7f 00 00 07 e0 00 01 28";
const std::string kUdp = "9c 47 0b 47 00 0b 00 00";
const std::string kPayload = "00 0d 1a";

// Overwrites bytes in place, counting three characters to a byte: byte 24, the UDP length behind
// the 20-byte header, starts at character 72. The value needs the same spacing as the text.
std::string With(std::string hex, std::size_t byte, const std::string& value) {
    hex.replace(byte * 3, value.size(), value);
    return hex;
}

TEST(UdpPacket, ReadsOnlyWholeDatagramsOfUdp) {
    const std::string whole = kIp + " " + kUdp + " " + kPayload;
    // The base has a header checksum of zero, so the accepted cases also show that Decode does not
    // verify it. With options, 46 means six words, and 24 + 8 + 3 gives the total of 00 23.
    const std::vector<DecodeCase> cases = {
        {"whole", whole, 3},
        {"bytes past the total length", whole + " ee ee", 3},
        {"header options", "46 00 00 23" + kIp.substr(11) + " 01 01 01 00 " + kUdp + " " + kPayload,
         3},
        {"UDP length shorter than the packet", With(whole, 24, "00 09"), 1},
        {"empty datagram",
         kIp.substr(0, 6) + "00 1c" + kIp.substr(11) + " " + With(kUdp, 4, "00 08"), 0},
        {"nothing", "", -1},
        {"cut header", kIp.substr(0, 19 * 3 - 1), -1},
        {"IPv6", With(whole, 0, "65"), -1},
        {"TCP", With(whole, 9, "06"), -1},
        {"header of four words", With(whole, 0, "44"), -1},
        {"header longer than the packet", With(whole, 0, "4f"), -1},
        {"total length past the bytes read", With(whole, 2, "00 20"), -1},
        {"total length without room for UDP", With(whole, 2, "00 1b"), -1},
        {"not to be fragmented", With(whole, 6, "40 00"), 3},
        {"more fragments", With(whole, 6, "20 00"), -1},
        {"a later fragment", With(whole, 6, "00 01"), -1},
        {"UDP length below its header", With(whole, 24, "00 07"), -1},
        {"UDP length past the packet", With(whole, 24, "00 0c"), -1},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = FromHex(c.hex);
        const std::optional<UdpPacket> read = UdpPacket::Decode(bytes.data(), bytes.size());
        if (c.payloadSize < 0) {
            EXPECT_FALSE(read);
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_EQ(read->payload.size(), static_cast<std::size_t>(c.payloadSize));
        // The ports also match behind header options, so the UDP header is found by the stated
        // header length.
        EXPECT_EQ(read->sourcePort, 40007u);
        EXPECT_EQ(read->destinationPort, 2887u);
    }
    // A length of 28 is enough for an empty datagram, so it is the null pointer that is refused
    // here.
    EXPECT_FALSE(UdpPacket::Decode(nullptr, 28));
}

}  // namespace
