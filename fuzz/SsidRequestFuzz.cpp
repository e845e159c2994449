// The SET SSID request builder with any SSID, of any length.
//
// Input: six bytes of device MAC, then the SSID. When the first byte has its
// top bit set, the SSID is instead the rest of the input repeated to a length
// taken from bytes 1 and 2 (0 to 4999), so that every length around the end
// of the request half is reached with short inputs.
//
// Invariants:
// - Nothing is written outside the request half: the reply half, which
//   follows it, keeps its guard pattern, and so do the request bytes past the
//   new length word.
// - The length word is 20 + L and at most 2048; the element is B4 00, then L
//   little-endian, then the SSID's bytes, padded with one 00 to an even L.
// - An SSID that fits the half (SsidFits) is sent whole; a longer one is cut
//   to the largest even length that fits.
// - The header carries 0x42, opcode 5, the device MAC and the source MAC.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "framework/Application.h"
#include "headless/HeadlessHost.h"
#include "protocol/CDevicePacket.h"
#include "support/MemorySettings.h"

namespace {

constexpr unsigned char kRequestGuard = 0xC3;
constexpr unsigned char kReplyGuard = 0x3C;
constexpr std::size_t kMaxRepeated = 5000;

struct Fixture {
    HeadlessHost host;
    MemorySettings settings;
    Application app{host, settings, "/opt/zerant/Zerant"};
    CDevicePacket packet{app};
};

std::string SsidFrom(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || !(data[0] & 0x80))
        return std::string(reinterpret_cast<const char*>(data), size);
    const std::size_t length =
        size < 3 ? 0 : ((std::size_t{data[1]} << 8) | data[2]) % kMaxRepeated;
    std::string ssid(length, 'x');
    for (std::size_t i = 0; size > 3 && i < length; ++i)
        ssid[i] = static_cast<char>(data[3 + i % (size - 3)]);
    return ssid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture* fixture = new Fixture;
    CDevicePacket& packet = fixture->packet;
    if (size < 6)
        return 0;
    const std::string mac = CDevicePacket::FormatMac(data);
    const std::string ssid = SsidFrom(data + 6, size - 6);

    std::memset(packet.m_request, kRequestGuard, sizeof packet.m_request);
    std::memset(packet.m_reply, kReplyGuard, sizeof packet.m_reply);
    packet.SetDeviceMac(mac);
    packet.SetSourceMac("00-00-00-00-00-00");
    packet.SetSsidText(ssid);
    fixture->host.boxes.clear();
    packet.BuildSetSsid();
    FUZZ_CHECK(fixture->host.boxes.empty());

    const unsigned char* request = packet.m_request;
    for (unsigned char b : packet.m_reply)
        FUZZ_CHECK(b == kReplyGuard);

    const std::size_t length = static_cast<std::size_t>(packet.RequestLength());
    FUZZ_CHECK(length >= 20 && length <= CDevicePacket::kHalfSize);
    for (std::size_t i = length; i < CDevicePacket::kHalfSize; ++i)
        FUZZ_CHECK(request[i] == kRequestGuard);

    FUZZ_CHECK(request[2] == 0x42 && request[3] == 0x05);
    FUZZ_CHECK(std::memcmp(request + 4, data, 6) == 0);
    for (std::size_t i = 10; i < 16; ++i)
        FUZZ_CHECK(request[i] == 0);

    const std::size_t value = length - 20;
    FUZZ_CHECK(value % 2 == 0);
    FUZZ_CHECK(request[16] == 0xB4 && request[17] == 0x00);
    FUZZ_CHECK((request[18] | (std::size_t{request[19]} << 8)) == value);

    const std::size_t padded = ssid.size() + ssid.size() % 2;
    if (CDevicePacket::SsidFits(ssid)) {
        FUZZ_CHECK(padded <= CDevicePacket::kMaxSsidValue);
        FUZZ_CHECK(value == padded);
    } else {
        FUZZ_CHECK(padded > CDevicePacket::kMaxSsidValue);
        FUZZ_CHECK(value == CDevicePacket::kMaxSsidValue);
    }
    const std::size_t copied = std::min(value, ssid.size());
    FUZZ_CHECK(std::memcmp(request + 20, ssid.data(), copied) == 0);
    if (value > ssid.size())
        FUZZ_CHECK(request[20 + ssid.size()] == 0);
    return 0;
}
