#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Ipv4Address.h"
#include "MacAddress.h"

namespace devicesim {

// The device protocol as a device sees it: requests come in, replies go out.
// Every field is big-endian except the type and length of the SSID element.
namespace wire {
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kMaxDatagram = 2048;
inline constexpr std::size_t kReplySize = 42;
inline constexpr std::uint8_t kKindLookup = 0x40;
inline constexpr std::uint8_t kKindSet = 0x42;
inline constexpr std::uint8_t kOpLookup = 1;
inline constexpr std::uint8_t kOpSetSsid = 5;
inline constexpr std::uint8_t kOpSetIp = 6;
inline constexpr std::uint16_t kSsidElementType = 0x00B4;
}  // namespace wire

enum class RequestType { Lookup, SetIp, SetSsid };

struct DeviceRequest {
    RequestType type = RequestType::Lookup;
    MacAddress device;  // bytes 4 to 9: the device addressed
    MacAddress source;  // bytes 10 to 15
    Ipv4Address ip;     // SET IP: the address to take
    std::string ssid;   // SET SSID: the value without its pad byte
};

struct ReplyFields {
    std::uint8_t kind = wire::kKindLookup;
    std::uint8_t opcode = wire::kOpLookup;
    MacAddress requester;  // bytes 4 to 9: the source MAC of the request
    MacAddress device;     // bytes 10 to 15
    std::uint8_t status = 0;
    Ipv4Address ip;  // bytes 38 to 41
};

// Decodes one whole datagram. A datagram that is not exactly one well-formed
// request gives nothing, and whyNot says what is wrong with it.
std::optional<DeviceRequest> DecodeRequest(std::span<const std::uint8_t> datagram,
                                           std::string& whyNot);

// A reply of wire::kReplySize bytes; the bytes not named in ReplyFields are 0.
std::vector<std::uint8_t> EncodeReply(const ReplyFields& fields);

}  // namespace devicesim
