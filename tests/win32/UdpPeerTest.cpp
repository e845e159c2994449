// The Windows test peer keeps the POSIX peer's word under Wine: each datagram
// comes with the address it was sent to, its TTL and its sender, a peer
// bound to an address sends from there and takes only what is sent there,
// and datagrams of other sockets that its raw socket sees are not its own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/PrivateNetwork.h"
#include "support/UdpPeer.h"

namespace {

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

class UdpPeerUnderWine : public ::testing::Test {
protected:
    void SetUp() override { ZERANT_REQUIRE_PRIVATE_NETWORK(); }
};

TEST_F(UdpPeerUnderWine, ReportsWhereEachDatagramWentAndWhoSentIt) {
    UdpPeer group;
    group.JoinDeviceGroup();
    // Not on the group peer's port, which the system may give it as both
    // reuse addresses (see below).
    auto anyPeer = std::make_unique<UdpPeer>();
    while (anyPeer->Port() == group.Port())
        anyPeer = std::make_unique<UdpPeer>();
    UdpPeer& any = *anyPeer;
    UdpPeer device(0, "127.0.0.7");
    UdpPeer plain;

    ASSERT_TRUE(device.SendTo("224.0.1.40", group.Port(), Text("to the group")));
    ASSERT_TRUE(device.SendTo("127.0.0.9", any.Port(), Text("to .9")));
    plain.Send(any.Port(), Text("from any"));

    const std::vector<UdpPeer::Datagram> atGroup = group.Drain();
    ASSERT_EQ(atGroup.size(), 1u);
    EXPECT_EQ(atGroup[0].bytes, Text("to the group"));
    EXPECT_EQ(atGroup[0].destination, "224.0.1.40");
    EXPECT_EQ(atGroup[0].ttl, 255);
    EXPECT_EQ(atGroup[0].source, "127.0.0.7");
    EXPECT_EQ(atGroup[0].sourcePort, device.Port());

    const std::vector<UdpPeer::Datagram> atAny = any.Drain();
    ASSERT_EQ(atAny.size(), 2u);
    EXPECT_EQ(atAny[0].bytes, Text("to .9"));
    EXPECT_EQ(atAny[0].destination, "127.0.0.9");
    EXPECT_EQ(atAny[0].source, "127.0.0.7");
    EXPECT_EQ(atAny[0].sourcePort, device.Port());
    EXPECT_GT(atAny[0].ttl, 0);
    EXPECT_EQ(atAny[1].bytes, Text("from any"));
    EXPECT_EQ(atAny[1].destination, "127.0.0.1");
    EXPECT_EQ(atAny[1].source, "127.0.0.1");
    EXPECT_EQ(atAny[1].sourcePort, plain.Port());
}

TEST_F(UdpPeerUnderWine, TakesOnlyItsOwnDatagramsAndEachWhole) {
    UdpPeer bound(0, "127.0.0.1");
    // Both reuse addresses, so the system may give the second the first
    // one's port; the datagram for "another port" would then be the bound
    // peer's by right.
    auto other = std::make_unique<UdpPeer>();
    while (other->Port() == bound.Port())
        other = std::make_unique<UdpPeer>();
    UdpPeer sender(0, "127.0.0.7");
    Bytes big(3000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 7);

    ASSERT_TRUE(sender.SendTo("127.0.0.9", bound.Port(), Text("not its address")));
    ASSERT_TRUE(sender.SendTo("127.0.0.1", other->Port(), Text("another port")));
    ASSERT_TRUE(sender.SendTo("127.0.0.1", bound.Port(), {}));
    ASSERT_TRUE(sender.SendTo("127.0.0.1", bound.Port(), big));
    EXPECT_FALSE(sender.SendTo("no address", bound.Port(), Text("x")));

    // The tests that run beside this one share its private network, and a
    // datagram of theirs to this address and port is the peer's too: only
    // the sender's count.
    const auto fromSender = [&](const std::vector<UdpPeer::Datagram>& all) {
        std::vector<UdpPeer::Datagram> mine;
        for (const UdpPeer::Datagram& d : all) {
            if (d.source == "127.0.0.7" && d.sourcePort == sender.Port())
                mine.push_back(d);
        }
        return mine;
    };
    const std::vector<UdpPeer::Datagram> seen = fromSender(bound.Drain());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].bytes.empty());
    EXPECT_EQ(seen[1].bytes, big);
    EXPECT_EQ(fromSender(other->Drain()).size(), 1u);
    EXPECT_TRUE(fromSender(bound.Drain(0)).empty());
}

}  // namespace
