#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/HexBytes.h"

// The fields of a device's reply: a length word of 42, the kind at 2, opcode 1
// at 3, the requester's MAC at 4, the device's MAC at 10, the status at 16 and
// the address at 38.
struct ReplyFields {
    std::uint8_t kind = 0x41;
    Bytes requesterMac = Bytes(6, 0);
    Bytes deviceMac = Bytes(6, 0);
    std::uint8_t status = 0;
    Bytes ip = Bytes(4, 0);
    // The datagram's length: the fields that do not fit are cut off, and the
    // bytes past 42 are fill.
    std::size_t length = 42;
    std::uint8_t fill = 0;
};

Bytes ReplyDatagram(const ReplyFields& fields);

// A reply of the device macHex ("00 40 96 0a 0b 0c") with the address ipHex,
// naming the device as the requester too.
Bytes DeviceReply(const std::string& macHex, const std::string& ipHex, std::uint8_t kind = 0x41,
                  std::uint8_t status = 0, std::size_t length = 42);
