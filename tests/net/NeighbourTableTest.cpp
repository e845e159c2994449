// The neighbour table: the kernel's dump answer read from bytes, whole, cut
// short or made up to mislead; and the table of this private namespace read
// for real, with an entry put there by hand.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "system/NeighbourTable.h"
#include "system/posix/NetlinkNeighbours.h"
#include "support/DeviceLink.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Result = NeighbourDumpParser::Result;

constexpr std::uint32_t kSequence = 7;

void Append(Bytes& to, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    to.insert(to.end(), bytes, bytes + size);
    to.resize((to.size() + 3) & ~std::size_t{3}, 0);
}

Bytes Attribute(std::uint16_t type, const Bytes& value) {
    rtattr header{static_cast<unsigned short>(RTA_LENGTH(value.size())), type};
    Bytes out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    Append(out, value.data(), value.size());
    return out;
}

// One netlink message: its header, then the payload.
Bytes Message(std::uint16_t type, const Bytes& payload, std::uint32_t sequence = kSequence) {
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(payload.size()));
    header.nlmsg_type = type;
    header.nlmsg_flags = NLM_F_MULTI;
    header.nlmsg_seq = sequence;
    Bytes out;
    Append(out, &header, sizeof header);
    Append(out, payload.data(), payload.size());
    return out;
}

Bytes Neighbour(const char* address, const Bytes& lladdr, int ifindex, std::uint16_t state,
                unsigned char family = AF_INET) {
    ndmsg body{};
    body.ndm_family = family;
    body.ndm_ifindex = ifindex;
    body.ndm_state = state;
    Bytes payload;
    Append(payload, &body, sizeof body);
    Bytes dst(4);
    inet_pton(AF_INET, address, dst.data());
    const Bytes a = Attribute(NDA_DST, dst);
    payload.insert(payload.end(), a.begin(), a.end());
    if (!lladdr.empty()) {
        const Bytes l = Attribute(NDA_LLADDR, lladdr);
        payload.insert(payload.end(), l.begin(), l.end());
    }
    return Message(RTM_NEWNEIGH, payload);
}

Bytes Done() {
    const int zero = 0;
    Bytes payload;
    Append(payload, &zero, sizeof zero);
    return Message(NLMSG_DONE, payload);
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

const Bytes kMac = {0x00, 0x40, 0x96, 0x0a, 0x0b, 0x0c};
const Bytes kRouterMac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

// A datagram of the dump: two neighbours kept, and those left out for their
// family, a missing or odd-sized link-layer address, or another request's
// sequence number.
Bytes DumpDatagram() {
    Bytes other = Neighbour("10.0.0.8", kMac, 2, NUD_REACHABLE);
    other[offsetof(nlmsghdr, nlmsg_seq)] ^= 1;  // another request's answer
    return Joined({Neighbour("10.0.0.7", kMac, 2, NUD_REACHABLE),
                   Neighbour("10.0.0.9", kMac, 2, NUD_STALE, AF_INET6),
                   Neighbour("10.0.0.10", {}, 2, NUD_INCOMPLETE),
                   Neighbour("10.0.0.11", {1, 2, 3, 4}, 5, NUD_NOARP), other,
                   Neighbour("192.168.1.1", kRouterMac, 3, NUD_PERMANENT | NUD_NOARP)});
}

TEST(NeighbourDumpParser, KeepsIpv4EntriesWithAMacUntilDone) {
    NeighbourDumpParser parser(kSequence);
    EXPECT_EQ(parser.Feed(DumpDatagram().data(), DumpDatagram().size()), Result::More);
    const Bytes done = Done();
    EXPECT_EQ(parser.Feed(done.data(), done.size()), Result::Done);
    ASSERT_EQ(parser.Entries().size(), 2u);
    const NeighbourEntry& device = parser.Entries()[0];
    EXPECT_EQ(device.address, "10.0.0.7");
    EXPECT_EQ(device.mac, "00-40-96-0a-0b-0c");
    EXPECT_EQ(device.interfaceIndex, 2u);
    EXPECT_EQ(device.state, NeighbourState::Reachable);
    EXPECT_EQ(parser.Entries()[1].address, "192.168.1.1");
    EXPECT_EQ(parser.Entries()[1].state, NeighbourState::Permanent);
    // The dump is over: nothing more is taken.
    EXPECT_EQ(parser.Feed(DumpDatagram().data(), DumpDatagram().size()), Result::Done);
    EXPECT_EQ(parser.Entries().size(), 2u);
}

TEST(NeighbourDumpParser, KernelRefusal) {
    const int refused = -EPERM;
    Bytes payload;
    Append(payload, &refused, sizeof refused);
    const Bytes error = Message(NLMSG_ERROR, payload);
    NeighbourDumpParser parser(kSequence);
    EXPECT_EQ(parser.Feed(error.data(), error.size()), Result::Failed);
    EXPECT_EQ(parser.Error(), EPERM);
}

struct MalformedCase {
    const char* name;
    Bytes datagram;
};

class NeighbourDumpMalformed : public ::testing::TestWithParam<MalformedCase> {};

// Each is refused as a whole, whatever came before it in the datagram, and
// the reading stops there.
TEST_P(NeighbourDumpMalformed, Refused) {
    NeighbourDumpParser parser(kSequence);
    const Bytes& bytes = GetParam().datagram;
    EXPECT_EQ(parser.Feed(bytes.data(), bytes.size()), Result::Malformed);
    EXPECT_FALSE(parser.Problem().empty());
    const Bytes done = Done();
    EXPECT_EQ(parser.Feed(done.data(), done.size()), Result::Malformed);
}

Bytes WithLength(Bytes message, std::uint32_t length) {
    std::memcpy(message.data(), &length, sizeof length);
    return message;
}

// The first attribute's length word (right after the neighbour header) set.
Bytes WithAttributeLength(Bytes message, std::uint16_t length) {
    std::memcpy(message.data() + NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ndmsg)), &length, sizeof length);
    return message;
}

const Bytes kOne = Neighbour("10.0.0.7", kMac, 2, NUD_REACHABLE);

INSTANTIATE_TEST_SUITE_P(
    Cases, NeighbourDumpMalformed,
    ::testing::Values(
        MalformedCase{"Empty", {}},
        MalformedCase{"HeaderCutShort", Bytes(kOne.begin(), kOne.begin() + 9)},
        MalformedCase{"LongerThanTheDatagram", WithLength(kOne, kOne.size() + 1)},
        MalformedCase{"ShorterThanItsHeader", WithLength(kOne, 8)},
        MalformedCase{"ZeroLength", Joined({kOne, WithLength(kOne, 0)})},
        MalformedCase{"HugeLength", WithLength(kOne, 0xFFFFFFFFu)},
        MalformedCase{"NeighbourHeaderCutShort", WithLength(kOne, NLMSG_HDRLEN + 4)},
        MalformedCase{"AttributeLongerThanItsMessage", WithAttributeLength(kOne, 200)},
        MalformedCase{"AttributeShorterThanItsHeader", WithAttributeLength(kOne, 2)},
        MalformedCase{"ErrorCutShort", Message(NLMSG_ERROR, {1, 2})},
        // The most negative number has no positive counterpart to report.
        MalformedCase{"ErrorNumberOutOfRange", Message(NLMSG_ERROR, {0x00, 0x00, 0x00, 0x80})},
        MalformedCase{"PositiveErrorNumber", Message(NLMSG_ERROR, {0x01, 0x00, 0x00, 0x00})},
        MalformedCase{"Overrun", Message(NLMSG_OVERRUN, {})}),
    [](const auto& p) { return std::string(p.param.name); });

// Every cut of a datagram is read without touching a byte past it (the
// sanitizer build checks), and keeps only the messages that fit whole.
TEST(NeighbourDumpParser, EveryTruncation) {
    const Bytes whole = Joined({DumpDatagram(), Done()});
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        NeighbourDumpParser parser(kSequence);
        const Result result = parser.Feed(cut.data(), cut.size());
        EXPECT_NE(result, Result::Failed) << size;
        EXPECT_LE(parser.Entries().size(), 2u) << size;
        for (const NeighbourEntry& entry : parser.Entries())
            EXPECT_EQ(entry.mac.size(), 17u) << size;
    }
}

TEST(NeighbourDumpRequest, AsksForEveryIpv4Neighbour) {
    const Bytes request = NeighbourDumpRequest(kSequence);
    ASSERT_EQ(request.size(), NLMSG_LENGTH(sizeof(ndmsg)));
    nlmsghdr header;
    std::memcpy(&header, request.data(), sizeof header);
    EXPECT_EQ(header.nlmsg_len, request.size());
    EXPECT_EQ(header.nlmsg_type, RTM_GETNEIGH);
    EXPECT_EQ(header.nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
    EXPECT_EQ(header.nlmsg_seq, kSequence);
    EXPECT_EQ(request[NLMSG_HDRLEN], AF_INET);
}

// The real table of this private namespace: the entry put on a link by hand
// is read without privileges beyond the namespace's and without sending.
TEST(ReadNeighbourTable, FindsAnEntryPutOnALink) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceLink link(1);
    ASSERT_TRUE(link.Ok()) << link.Failure();
    EXPECT_TRUE(NeighboursWithMac(ReadNeighbourTable(), "00-40-96-0a-0b-0c").empty());
    ASSERT_EQ(DeviceSim::RunCommand({"ip", "neigh", "add", "10.77.1.7", "lladdr",
                                     "00:40:96:0a:0b:0c", "dev", link.Name(), "nud", "permanent"})
                  .exitCode,
              0);
    const NeighbourTable table = ReadNeighbourTable();
    ASSERT_TRUE(table.read) << table.errorText;
    const std::vector<NeighbourEntry> found = NeighboursWithMac(table, "00-40-96-0A-0B-0C");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].address, "10.77.1.7");
    EXPECT_EQ(found[0].interfaceName, link.Name());
    EXPECT_EQ(found[0].state, NeighbourState::Permanent);
}

}  // namespace
