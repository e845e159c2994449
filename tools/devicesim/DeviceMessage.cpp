/*
 * Translates between raw datagrams and the request and reply structures, keeping no state.
 * DecodeRequest checks the size and the length word first, then picks the message by kind and
 * opcode and checks that message's own layout; a refusal returns nullopt with the reason in
 * whyNot. The order matters, since bytes are read at fixed offsets that rely on the size checks
 * before them. EncodeReply fills a reply of fixed size.
 */
#include "DeviceMessage.h"

#include <algorithm>

namespace devicesim {
namespace {

// The caller must have checked that the span holds the whole address from offset on; nothing is
// tested here.
MacAddress MacAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    MacAddress mac;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), mac.bytes.size(),
                mac.bytes.begin());
    return mac;
}

std::string Hex(unsigned value, int digitCount) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    // Starts at the highest digit: for four digits shift runs 12, 8, 4, 0, so 0x101 gives
    // "0x0101".
    for (int shift = 4 * (digitCount - 1); shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

bool RequireSize(std::size_t size, std::size_t expected, const char* name, std::string& whyNot) {
    if (size == expected)
        return true;
    whyNot = std::string(name) + " of " + std::to_string(size) + " bytes, expected " +
             std::to_string(expected);
    return false;
}

}  // namespace

std::optional<DeviceRequest> DecodeRequest(std::span<const std::uint8_t> datagram,
                                           std::string& whyNot) {
    const std::size_t size = datagram.size();
    if (size < wire::kHeaderSize) {
        whyNot = "shorter than the " + std::to_string(wire::kHeaderSize) + "-byte header";
        return std::nullopt;
    }
    if (size > wire::kMaxDatagram) {
        whyNot = "longer than " + std::to_string(wire::kMaxDatagram) + " bytes";
        return std::nullopt;
    }
    // The length word is big-endian and counts the header too: bytes 00 14 mean 20 in all.
    const std::size_t lengthWord = datagram[0] * 256u + datagram[1];
    if (lengthWord != size) {
        whyNot = "length word " + std::to_string(lengthWord) + " disagrees with the size " +
                 std::to_string(size);
        return std::nullopt;
    }

    DeviceRequest request;
    request.device = MacAt(datagram, 4);
    request.source = MacAt(datagram, 10);
    const std::uint8_t kind = datagram[2];
    const std::uint8_t opcode = datagram[3];
    if (kind == wire::kKindLookup && opcode == wire::kOpLookup) {
        if (!RequireSize(size, 17, "lookup", whyNot))
            return std::nullopt;
        if (datagram[16] != 0x01) {
            whyNot = "lookup with byte 16 other than 01";
            return std::nullopt;
        }
        request.type = RequestType::Lookup;
        return request;
    }
    if (kind == wire::kKindSet && opcode == wire::kOpSetIp) {
        if (!RequireSize(size, 20, "SET IP", whyNot))
            return std::nullopt;
        request.type = RequestType::SetIp;
        std::copy_n(datagram.begin() + 16, 4, request.ip.bytes.begin());
        return request;
    }
    if (kind == wire::kKindSet && opcode == wire::kOpSetSsid) {
        if (size < 20) {
            whyNot = "SET SSID without a complete element header";
            return std::nullopt;
        }
        // Unlike the length word, the element's type and length are little-endian: bytes 05 00
        // read as 5.
        const unsigned type = datagram[16] | datagram[17] << 8;
        const std::size_t valueLength = datagram[18] | datagram[19] << 8;
        if (type != wire::kSsidElementType) {
            whyNot = "SET SSID element of type " + Hex(type, 4);
            return std::nullopt;
        }
        // A value of 5 bytes needs a datagram of exactly 25, so surplus bytes are refused like
        // missing ones.
        if (20 + valueLength != size) {
            whyNot = "SET SSID element length " + std::to_string(valueLength) +
                     " does not fill the message";
            return std::nullopt;
        }
        request.type = RequestType::SetSsid;
        std::size_t end = size;
        // Drops one closing zero at most: the value 61 62 00 gives "ab", and other zeros stay in
        // the name.
        if (valueLength > 0 && datagram[end - 1] == 0)
            --end;
        request.ssid.assign(datagram.begin() + 20,
                            datagram.begin() + static_cast<std::ptrdiff_t>(end));
        return request;
    }
    whyNot = "unknown kind " + Hex(kind, 2) + " with opcode " + std::to_string(opcode);
    return std::nullopt;
}

std::vector<std::uint8_t> EncodeReply(const ReplyFields& fields) {
    // Bytes not set below stay zero, among them 17 to 37.
    std::vector<std::uint8_t> reply(wire::kReplySize, 0);
    reply[0] = static_cast<std::uint8_t>(wire::kReplySize >> 8);
    reply[1] = static_cast<std::uint8_t>(wire::kReplySize & 0xFF);
    reply[2] = fields.kind;
    reply[3] = fields.opcode;
    // A request has the device at 4 and the source at 10; a reply swaps the two roles.
    std::copy(fields.requester.bytes.begin(), fields.requester.bytes.end(), reply.begin() + 4);
    std::copy(fields.device.bytes.begin(), fields.device.bytes.end(), reply.begin() + 10);
    reply[16] = fields.status;
    std::copy(fields.ip.bytes.begin(), fields.ip.bytes.end(), reply.begin() + 38);
    return reply;
}

}  // namespace devicesim
