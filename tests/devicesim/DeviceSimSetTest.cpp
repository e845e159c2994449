// SET IP and SET SSID: what the devices take and how they answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceReply.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/UdpPeer.h"

namespace {

using namespace std::chrono_literals;

// The length word is fixed at 0x14 = 20, which is right for the 16-byte header plus a four-byte
// address. An address of another size would make a malformed request, because the word is not
// adjusted here.
Bytes SetIpA(const Bytes& ip) {
    Bytes request = FromHex("00 14 42 06 00 40 96 0A 0B 0C 00 00 00 00 00 00");
    request.insert(request.end(), ip.begin(), ip.end());
    return request;
}

std::vector<std::string> WithDeviceA(std::vector<std::string> options) {
    options.insert(options.end(), {"--device", std::string(kMacA) + "=127.0.0.7"});
    return options;
}

// A case where expected differs from assigned is one where the device keeps its starting address
// 127.0.0.7.
struct SetIpCase {
    const char* name;
    std::vector<std::string> options;
    Bytes assigned;
    Bytes expected;  // the address of the readback
};

void PrintTo(const SetIpCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceSimSetIp : public ::testing::TestWithParam<SetIpCase> {};

// The device sends nothing for SET IP: the first reply is the readback of the
// lookup that follows it.
TEST_P(DeviceSimSetIp, ReadbackShowsTheAddressTheDeviceHolds) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim(WithDeviceA(GetParam().options));
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    // Both requests go out before anything is read. An answer to SET IP would therefore come first
    // and be taken for the readback, which fails the check.
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, SetIpA(GetParam().assigned)));
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupA));
    EXPECT_TRUE(IsReply(probe.Receive(), {0x40, 1, kMacBytesA, 0, GetParam().expected}));
    EXPECT_FALSE(probe.Receive(200ms));
    // A second lookup shows that the address is held and not just reported once after the SET IP.
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupA));
    EXPECT_TRUE(IsReply(probe.Receive(), {0x40, 1, kMacBytesA, 0, GetParam().expected}))
        << "the address stays";
}

// KeepIp turns down a usable address because of its option; the three Refuses cases run without
// options and are turned down for the address itself: zero, the multicast group and broadcast.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSimSetIp,
    ::testing::Values(SetIpCase{"Takes", {}, {127, 0, 0, 9}, {127, 0, 0, 9}},
                      SetIpCase{"KeepIp", {"--keep-ip"}, {127, 0, 0, 9}, {127, 0, 0, 7}},
                      SetIpCase{"RefusesZero", {}, {0, 0, 0, 0}, {127, 0, 0, 7}},
                      SetIpCase{"RefusesMulticast", {}, {224, 0, 1, 40}, {127, 0, 0, 7}},
                      SetIpCase{"RefusesBroadcast", {}, {255, 255, 255, 255}, {127, 0, 0, 7}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ",keep-ip" holds for its device alone: its neighbour takes the address.
TEST(DeviceSimSetIpPerDevice, KeepIpHoldsForItsDeviceOnly) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim({"--device", std::string(kMacA) + "=127.0.0.7,keep-ip", "--device",
                   std::string(kMacB) + "=127.0.0.8"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    Bytes setIpB = SetIpA({127, 0, 0, 9});
    // The MAC address starts at byte 4, behind the length word, kind and opcode. Overwriting it
    // turns the request for device A into the same request for device B.
    std::copy(kMacBytesB.begin(), kMacBytesB.end(), setIpB.begin() + 4);
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, SetIpA({127, 0, 0, 9})));
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupA));
    EXPECT_TRUE(IsReply(probe.Receive(), {0x40, 1, kMacBytesA, 0, {127, 0, 0, 7}}));
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, setIpB));
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupB));
    EXPECT_TRUE(IsReply(probe.Receive(), {0x40, 1, kMacBytesB, 0, {127, 0, 0, 9}}));
}

// Unicast shows where the device really listens, which the address reported in a lookup reply
// alone would not prove.
TEST(DeviceSimSetIpUnicast, SetSsidFollowsTheNewAddress) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim({"--device", std::string(kMacA) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, SetIpA({127, 0, 0, 9})));
    ASSERT_TRUE(probe.SendTo("127.0.0.7", kDefaultPort, kSetSsidA));
    EXPECT_FALSE(probe.Receive(300ms)) << "the old address is given up";
    ASSERT_TRUE(probe.SendTo("127.0.0.9", kDefaultPort, kSetSsidA));
    EXPECT_TRUE(IsReply(probe.Receive(), {0x42, 5, kMacBytesA, 0, {127, 0, 0, 9}}));
}

TEST(DeviceSimSetIpUnicast, AssignedAddressesFollowTheDevice) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim({"--assign-addresses", "--device", std::string(kMacA) + "=10.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    ASSERT_TRUE(probe.SendTo("10.0.0.7", kDefaultPort, kSetSsidA));
    EXPECT_TRUE(IsReply(probe.Receive(), {0x42, 5, kMacBytesA, 0, {10, 0, 0, 7}}));

    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, SetIpA({10, 0, 0, 8})));
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupA));
    EXPECT_TRUE(IsReply(probe.Receive(), {0x40, 1, kMacBytesA, 0, {10, 0, 0, 8}}));
    ASSERT_TRUE(probe.SendTo("10.0.0.8", kDefaultPort, kSetSsidA));
    EXPECT_TRUE(IsReply(probe.Receive(), {0x42, 5, kMacBytesA, 0, {10, 0, 0, 8}}));
    // Either outcome is accepted: the send itself fails, or it succeeds and no reply comes within
    // 300 ms. The && skips the wait when the send has failed.
    EXPECT_FALSE(probe.SendTo("10.0.0.7", kDefaultPort, kSetSsidA) && probe.Receive(300ms))
        << "10.0.0.7 is no longer on lo";
}

// kind and status are the bytes expected in the reply; the opcode 5, the MAC address and the
// reported address are the same for the whole suite.
struct SsidCase {
    const char* name;
    std::vector<std::string> options;
    Bytes request;
    std::uint8_t kind;
    std::uint8_t status;
};

void PrintTo(const SsidCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceSimSetSsid : public ::testing::TestWithParam<SsidCase> {};

TEST_P(DeviceSimSetSsid, ReplyCarriesTheConfiguredKindAndStatus) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim(WithDeviceA(GetParam().options));
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    ASSERT_TRUE(probe.SendTo("127.0.0.7", kDefaultPort, GetParam().request));
    EXPECT_TRUE(IsReply(probe.Receive(),
                        {GetParam().kind, 5, kMacBytesA, GetParam().status, {127, 0, 0, 7}}));
}

// The value 68 6F 6D 65 is "home", four bytes with no zero behind it, whereas the three letters of
// kSetSsidA are followed by a zero that its length of 4 counts. The total is 16 + 4 + 4 = 24, or
// 0x18.
const Bytes kSetSsidHome =
    FromHex("00 18 42 05 00 40 96 0A 0B 0C 00 00 00 00 00 00 B4 00 04 00 68 6F 6D 65");
// A value length of zero ends the request right after the element's head: 16 + 4 = 20 bytes, or
// 0x14.
const Bytes kSetSsidEmpty = FromHex("00 14 42 05 00 40 96 0A 0B 0C 00 00 00 00 00 00 B4 00 00 00");

// Both lengths have to agree with the final size. The length word 08 00 is 2048, high byte first;
// the value length EC 07 is 0x07EC = 2028, low byte first, which is 2048 less the 20 bytes in
// front of the value. The resize then fills those 2028 bytes with 'x'.
Bytes LongestSetSsid() {
    Bytes request = FromHex("08 00 42 05 00 40 96 0A 0B 0C 00 00 00 00 00 00 B4 00 EC 07");
    request.resize(2048, 'x');
    return request;
}

// The options are tried in decimal and hex and in both spellings, with the value as its own
// argument or behind an equals sign. Decimal 67 must come back as kind 0x43.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSimSetSsid,
    ::testing::Values(
        SsidCase{"Defaults", {}, kSetSsidA, 0x42, 0},
        SsidCase{"EvenLength", {}, kSetSsidHome, 0x42, 0},
        SsidCase{"EmptyValue", {}, kSetSsidEmpty, 0x42, 0},
        SsidCase{"Longest", {}, LongestSetSsid(), 0x42, 0},
        SsidCase{"StatusInvalid", {"--ssid-status", "1"}, kSetSsidA, 0x42, 1},
        SsidCase{"StatusHex", {"--ssid-status", "0xff"}, kSetSsidA, 0x42, 0xFF},
        SsidCase{"KindHex", {"--reply-kind", "0x40"}, kSetSsidA, 0x40, 0},
        SsidCase{"KindDecimal", {"--reply-kind=67", "--ssid-status=2"}, kSetSsidA, 0x43, 2}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Answers that a hostile or faulty device gives, for the utility's tests: each
// request, where it goes, and every reply that comes back with its sender.
struct HostileCase {
    const char* name;
    std::vector<std::string> options;
    const char* destination;
    Bytes request;
    // Listed in the order of arrival. The string is the sender's address without its port, and it
    // is checked apart from the address reported inside the reply.
    std::vector<std::pair<ExpectedReply, std::string>> replies;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceSimHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(DeviceSimHostile, RepliesAndTheirSenders) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    const HostileCase& c = GetParam();
    DeviceSim sim(WithDeviceA(c.options));
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    ASSERT_TRUE(probe.SendTo(c.destination, kDefaultPort, c.request));
    for (const auto& [reply, sender] : c.replies) {
        // The time-out has to exceed the --foreign-delay-ms of a case, here 100, or a delayed
        // reply would count as missing.
        const auto received = probe.Receive(1500ms);
        EXPECT_TRUE(IsReply(received, reply));
        // A missing reply is compared as an empty sender, so the test reports a failure and does
        // not read an empty optional.
        EXPECT_EQ(received ? received->source : "", sender);
    }
    EXPECT_FALSE(probe.Receive(200ms)) << "one reply too many";
}

// Shared by the first two cases, which differ in the sender alone: --ssid-reply-from changes where
// the reply comes from, not the address it reports.
const ExpectedReply kSsidReplyA{0x42, 5, kMacBytesA, 0, {127, 0, 0, 7}};

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSimHostile,
    ::testing::Values(HostileCase{"SsidReplyFromTheAddressAsked",
                                  {},
                                  "127.0.0.7",
                                  kSetSsidA,
                                  {{kSsidReplyA, "127.0.0.7"}}},
                      HostileCase{"SsidReplyFromElsewhere",
                                  {"--ssid-reply-from", "127.0.0.99"},
                                  "127.0.0.7",
                                  kSetSsidA,
                                  {{kSsidReplyA, "127.0.0.99"}}},
                      HostileCase{"ReportsTheGroup",
                                  {"--report-ip", "224.0.1.40"},
                                  kGroup,
                                  kLookupA,
                                  {{{0x40, 1, kMacBytesA, 0, {224, 0, 1, 40}}, "127.0.0.1"}}},
                      HostileCase{"ReportsBroadcastInTheSsidReply",
                                  {"--report-ip=255.255.255.255"},
                                  "127.0.0.7",
                                  kSetSsidA,
                                  {{{0x42, 5, kMacBytesA, 0, {255, 255, 255, 255}}, "127.0.0.7"}}},
                      HostileCase{"ForeignReplyAfterTheLookupReply",
                                  {"--foreign-reply", "00-40-96-0a-0b-0d=127.0.0.66",
                                   "--foreign-delay-ms", "100"},
                                  kGroup,
                                  kLookupA,
                                  {{kLookupReplyA, "127.0.0.1"},
                                   {{0x40, 1, FromHex("00 40 96 0A 0B 0D"), 0, {127, 0, 0, 66}},
                                    "127.0.0.1"}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
