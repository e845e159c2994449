// Lookup requests: who answers, on which port, with which bytes.

#include <gtest/gtest.h>

#include <string>

#include "DeviceReply.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/ReplyDatagram.h"
#include "support/UdpPeer.h"

namespace {

using namespace std::chrono_literals;

// The counterpart of kLookupReplyA, with the second MAC and its address.
const ExpectedReply kLookupReplyB{0x40, 1, kMacBytesB, 0, {127, 0, 0, 8}};

TEST(DeviceSimLookup, EachDeviceAnswersOnlyForItsOwnMac) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim({"--device", std::string(kMacA) + "=127.0.0.7", "--device",
                   std::string(kMacB) + "=127.0.0.8"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    EXPECT_EQ(sim.ReadyLine(), "ready port=2887 devices=2");
    UdpPeer probe;

    // The second device is asked first, so an emulator that answered in the order of its options
    // would fail here.
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupB));
    EXPECT_TRUE(IsReply(probe.Receive(), kLookupReplyB));
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupA));
    EXPECT_TRUE(IsReply(probe.Receive(), kLookupReplyA));

    // Well formed, with the same first three bytes as the two devices: only the last three tell it
    // apart.
    const Bytes unknown = FromHex("00 11 40 01 00 40 96 01 02 03 00 00 00 00 00 00 01");
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, unknown));
    EXPECT_FALSE(probe.Receive(300ms)) << "no device has that MAC";
    // Three requests give three lines: the one without an answer is logged too.
    EXPECT_EQ(sim.WaitForLogLines(3).size(), 3u);
}

TEST(DeviceSimLookup, ReplyIs42BytesWithTheRequesterAndRestZero) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim({"--device", std::string(kMacA) + "=192.168.1.20"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    // Bytes 10 to 15 hold the requester's MAC, which is zero in kLookupA; here it has a value so
    // that its copy in the reply can be seen.
    const Bytes lookup = FromHex("00 11 40 01 00 40 96 0A 0B 0C 02 11 22 33 44 55 01");
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, lookup));
    const auto reply = probe.Receive();
    ASSERT_TRUE(reply);
    const Bytes expected = ReplyDatagram({.kind = 0x40,
                                          .requesterMac = FromHex("02 11 22 33 44 55"),
                                          .deviceMac = kMacBytesA,
                                          .ip = {192, 168, 1, 20}});
    // Compares every byte, also those that IsReply passes over.
    EXPECT_EQ(reply->bytes, expected);
}

TEST(DeviceSimLookup, OtherPortTakesLookupsWhile2887TakesSetSsidOnly) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim({"--port", "3000", "--device", std::string(kMacA) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    EXPECT_EQ(sim.ReadyLine(), "ready port=3000 devices=1");
    UdpPeer probe;

    // Both refused requests are sent again below to the other port and answered, which shows that
    // the silence is due to the port and not to the request or the device.
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupA));
    EXPECT_FALSE(probe.Receive(300ms)) << "lookup on 2887 while the device listens on 3000";
    ASSERT_TRUE(probe.SendTo("127.0.0.7", 3000, kSetSsidA));
    EXPECT_FALSE(probe.Receive(300ms)) << "SET SSID is taken on 2887 only";

    ASSERT_TRUE(probe.SendTo(kGroup, 3000, kLookupA));
    EXPECT_TRUE(IsReply(probe.Receive(), kLookupReplyA));
    ASSERT_TRUE(probe.SendTo("127.0.0.7", kDefaultPort, kSetSsidA));
    // The reply bears the kind 0x42 and opcode 5 of the SET SSID request.
    EXPECT_TRUE(IsReply(probe.Receive(), {0x42, 5, kMacBytesA, 0, {127, 0, 0, 7}}));
}

// A unicast reaches a real device only at its own address.
TEST(DeviceSimLookup, UnicastCountsOnlyAtTheDeviceAddress) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim({"--device", std::string(kMacA) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    // A loopback address of the same machine, but not the device's: the request must stay
    // unanswered.
    ASSERT_TRUE(probe.SendTo("127.0.0.1", kDefaultPort, kLookupA));
    EXPECT_FALSE(probe.Receive(300ms));
    ASSERT_TRUE(probe.SendTo("127.0.0.7", kDefaultPort, kLookupA));
    EXPECT_TRUE(IsReply(probe.Receive(), kLookupReplyA));
}

TEST(DeviceSimLookup, DelayHoldsEachAnswerWithoutLosingRequests) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim({"--delay-ms", "300", "--device", std::string(kMacA) + "=127.0.0.7", "--device",
                   std::string(kMacB) + "=127.0.0.8"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    // Taken before the first send, so the time measured below cannot come out shorter than the
    // real wait.
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupA));
    // Sent at once after the first, so it arrives while that answer is still held back.
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupB));
    EXPECT_FALSE(probe.Receive(200ms)) << "answered before the delay";
    EXPECT_TRUE(IsReply(probe.Receive(), kLookupReplyA));
    // The 200 ms already waited count here. The bound leaves 10 ms of tolerance below the delay of
    // 300 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 290ms);
    EXPECT_TRUE(IsReply(probe.Receive(), kLookupReplyB));
}

}  // namespace
