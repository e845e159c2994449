/*
 * Builds device replies byte by byte for tests. DeviceReply turns its hexadecimal texts into
 * fields and passes them to ReplyDatagram, which fills a full 42-byte reply and only then fits it
 * to the wanted length.
 */
#include "support/ReplyDatagram.h"

#include <algorithm>

namespace {

// Copies as much of the field as fits from offset on.
void Put(Bytes& datagram, std::size_t offset, const Bytes& field) {
    // The offset must not exceed the datagram's size, or the subtraction would wrap around; the
    // offsets used here, 4, 10 and 38, are all below 42.
    const std::size_t count = std::min(field.size(), datagram.size() - offset);
    std::copy_n(field.begin(), count, datagram.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

Bytes ReplyDatagram(const ReplyFields& fields) {
    Bytes reply(42, 0);
    reply[1] = 42;
    reply[2] = fields.kind;
    reply[3] = 0x01;
    Put(reply, 4, fields.requesterMac);
    Put(reply, 10, fields.deviceMac);
    reply[16] = fields.status;
    Put(reply, 38, fields.ip);
    // Resizing comes last, so every field had its place: a length of 40 cuts the last two address
    // bytes, 50 adds eight fill bytes, and the length word says 42 either way.
    reply.resize(fields.length, fields.fill);
    return reply;
}

Bytes DeviceReply(const std::string& macHex, const std::string& ipHex, std::uint8_t kind,
                  std::uint8_t status, std::size_t length) {
    const Bytes mac = FromHex(macHex);
    return ReplyDatagram({.kind = kind,
                          .requesterMac = mac,
                          .deviceMac = mac,
                          .status = status,
                          .ip = FromHex(ipHex),
                          .length = length});
}
