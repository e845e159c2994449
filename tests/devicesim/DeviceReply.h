#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "support/UdpPeer.h"

// The emulated devices most tests use, and the requests sent to them.
inline constexpr const char* kMacA = "00-40-96-0a-0b-0c";
inline constexpr const char* kMacB = "00:40:96:0D:0E:0F";
inline const Bytes kMacBytesA = FromHex("00 40 96 0A 0B 0C");
inline const Bytes kMacBytesB = FromHex("00 40 96 0D 0E 0F");
inline const Bytes kLookupA = FromHex("00 11 40 01 00 40 96 0A 0B 0C 00 00 00 00 00 00 01");
inline const Bytes kLookupB = FromHex("00 11 40 01 00 40 96 0D 0E 0F 00 00 00 00 00 00 01");
// SET SSID "abc" for device A: value padded to 4 bytes.
inline const Bytes kSetSsidA =
    FromHex("00 18 42 05 00 40 96 0A 0B 0C 00 00 00 00 00 00 B4 00 04 00 61 62 63 00");
inline constexpr const char* kGroup = "224.0.1.40";
inline constexpr std::uint16_t kDefaultPort = 2887;

struct ExpectedReply {
    std::uint8_t kind;
    std::uint8_t opcode;
    Bytes mac;
    std::uint8_t status;
    Bytes ip;
};

inline const ExpectedReply kLookupReplyA{0x40, 1, kMacBytesA, 0, {127, 0, 0, 7}};

// Checks the fields the utility reads: a length word equal to the size, of at
// least 42 bytes, kind at 2, opcode at 3, MAC at 10, status at 16, address at 38.
::testing::AssertionResult IsReply(const std::optional<UdpPeer::Datagram>& reply,
                                   const ExpectedReply& expected);
