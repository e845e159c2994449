// Datagrams that are no request for a device here: logged, ignored, survived.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "DeviceReply.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/UdpPeer.h"

namespace {

using namespace std::chrono_literals;

// A fill of 0xFF also sets the leading length word to 65535, far above the 4000 bytes that AllOnes
// sends.
Bytes Garbage(std::size_t size, std::uint8_t fill) {
    return Bytes(size, fill);
}

// The seed is fixed, so a failing case sends the same bytes again on the next run; the standard
// defines the output of mt19937 exactly. Each byte keeps the low eight bits of one 32-bit output.
Bytes Random(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

// Writes the length high byte first, so 18 becomes 00 12. The length need not match the real size,
// which is how the LengthWord cases build their mismatch. The datagram must hold at least two
// bytes. It comes in by value, so shared constants such as kLookupA keep their own length word.
Bytes WithLengthWord(Bytes bytes, std::size_t length) {
    bytes[0] = static_cast<std::uint8_t>(length >> 8);
    bytes[1] = static_cast<std::uint8_t>(length);
    return bytes;
}

// The name becomes the suffix of the test's name, so it must be unique within the suite and made
// of letters, digits or underscores.
struct BadCase {
    const char* name;
    Bytes datagram;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceSimIgnores : public ::testing::TestWithParam<BadCase> {};

// Each datagram is logged and draws no answer, and the device still answers
// the lookup sent after it.
TEST_P(DeviceSimIgnores, AndStillAnswersAfterwards) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim({"--device", std::string(kMacA) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, GetParam().datagram));
    // Sent from the same socket right behind the bad datagram: if that one had drawn an answer, it
    // would be read first and the comparison with kLookupReplyA would fail.
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupA));
    EXPECT_TRUE(IsReply(probe.Receive(), kLookupReplyA));
    EXPECT_FALSE(probe.Receive(100ms));
    const auto lines = sim.WaitForLogLines(2);
    ASSERT_EQ(lines.size(), 2u);
    // The log gives the size received, not the size claimed: LengthWordTooBig logs len=17 although
    // its length word says 18. The trailing " data=" keeps len=1 from matching len=17.
    EXPECT_NE(lines[0].find(" len=" + std::to_string(GetParam().datagram.size()) + " data="),
              std::string::npos)
        << lines[0];
}

// Sixteen bytes without an element, though the length word says 24; both users overwrite that
// word.
const Bytes kSetSsidHeader = FromHex("00 18 42 05 00 40 96 0A 0B 0C 00 00 00 00 00 00");

// Sets the length word to the true total, so that the element alone is at fault. "B4 00 04" gives
// 16 + 3 = 19 bytes and a length word of 00 13.
Bytes SetSsidWithElement(const std::string& element) {
    Bytes request = kSetSsidHeader;
    const Bytes tail = FromHex(element);
    request.insert(request.end(), tail.begin(), tail.end());
    return WithLengthWord(request, request.size());
}

Bytes Padded(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

// An element is a type and a value length, both low byte first, then the value. ValueShort claims
// 6 bytes and ValueLong 2 where 4 follow. Oversized is one byte above the 2048 that the longest
// accepted SET SSID has. RandomHuge stays below 65507, the largest UDP payload over IPv4, since
// the test needs the send to succeed.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSimIgnores,
    ::testing::Values(
        BadCase{"Empty", {}}, BadCase{"OneByte", {0x00}},
        BadCase{"HeaderCut", Bytes(kLookupA.begin(), kLookupA.begin() + 15)},
        BadCase{"LookupCut", WithLengthWord(Bytes(kLookupA.begin(), kLookupA.end() - 1), 16)},
        BadCase{"LengthWordTooBig", WithLengthWord(kLookupA, 18)},
        BadCase{"LengthWordTooSmall", WithLengthWord(kLookupA, 16)},
        BadCase{"LengthWordZero", WithLengthWord(kLookupA, 0)},
        BadCase{"LookupTooLong", WithLengthWord(Padded(kLookupA, 18), 18)},
        BadCase{"LookupLastByteNotOne",
                FromHex("00 11 40 01 00 40 96 0A 0B 0C 00 00 00 00 00 00 02")},
        BadCase{"UnknownKind", FromHex("00 11 41 01 00 40 96 0A 0B 0C 00 00 00 00 00 00 01")},
        BadCase{"UnknownOpcode", FromHex("00 11 40 07 00 40 96 0A 0B 0C 00 00 00 00 00 00 01")},
        BadCase{"SetIpCut", FromHex("00 13 42 06 00 40 96 0A 0B 0C 00 00 00 00 00 00 7F 00 00")},
        BadCase{"SetSsidNoElement", WithLengthWord(kSetSsidHeader, 16)},
        BadCase{"SetSsidElementCut", SetSsidWithElement("B4 00 04")},
        BadCase{"SetSsidWrongType", SetSsidWithElement("B5 00 04 00 61 62 63 00")},
        BadCase{"SetSsidBigEndianType", SetSsidWithElement("00 B4 04 00 61 62 63 00")},
        BadCase{"SetSsidValueShort", SetSsidWithElement("B4 00 06 00 61 62 63 00")},
        BadCase{"SetSsidValueLong", SetSsidWithElement("B4 00 02 00 61 62 63 00")},
        BadCase{"SetSsidHugeLength", SetSsidWithElement("B4 00 FF FF 61 62 63 00")},
        BadCase{"Oversized", WithLengthWord(Padded(kLookupA, 2049), 2049)},
        BadCase{"AllOnes", Garbage(4000, 0xFF)}, BadCase{"RandomSmall", Random(100, 1)},
        BadCase{"RandomHuge", Random(65000, 2)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(DeviceSimLog, LineShowsSenderDestinationTtlAndBytes) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim({"--device", std::string(kMacA) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupA));
    ASSERT_TRUE(probe.Receive());
    ASSERT_TRUE(probe.SendTo("127.0.0.7", kDefaultPort, kSetSsidA));
    ASSERT_TRUE(probe.Receive());

    const auto lines = sim.WaitForLogLines(2);
    ASSERT_EQ(lines.size(), 2u);
    // Both requests leave from one socket, so both log lines must start with the same sender.
    const std::string from = "from=127.0.0.1:" + std::to_string(probe.Port());
    EXPECT_EQ(lines[0], from +
                            " to=224.0.1.40:2887 ttl=255 len=17 data=00 11 40 01 00 40 96 0A "
                            "0B 0C 00 00 00 00 00 00 01");
    // Unicast goes out with the system's default TTL.
    EXPECT_TRUE(lines[1].starts_with(from + " to=127.0.0.7:2887 ttl=")) << lines[1];
    // The TTL between the two checked ends is left open, as it depends on the system's settings.
    EXPECT_TRUE(
        lines[1].ends_with(" len=24 data=00 18 42 05 00 40 96 0A 0B 0C 00 00 00 00 00 00 "
                           "B4 00 04 00 61 62 63 00"))
        << lines[1];
}

TEST(DeviceSimLog, SilentLogsButNeverAnswers) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim({"--silent", "--device", std::string(kMacA) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupA));
    ASSERT_TRUE(probe.SendTo("127.0.0.7", kDefaultPort, kSetSsidA));
    // One wait covers both requests, the multicast lookup and the unicast SET SSID.
    EXPECT_FALSE(probe.Receive(500ms));
    // Two logged lines prove that the requests arrived, so the silence is not mere loss on the
    // way.
    EXPECT_EQ(sim.WaitForLogLines(2).size(), 2u);
}

}  // namespace
