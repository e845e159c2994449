// Choosing the interface that multicast requests leave by, from a name or an
// address, over a made-up list; and the listing of this namespace.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/NetworkInterfaces.h"

namespace {

// The three flags stand for up, multicast and loopback, in that order. wlan0 has an address but is
// down, tun0 is up but has no address, and eth0 has two addresses so that a test can tell the
// first from the second.
const std::vector<NetworkInterface> kInterfaces = {
    {"lo", 1, {"127.0.0.1"}, true, false, true},
    {"eth0", 2, {"192.168.1.20", "192.168.1.21"}, true, true, false},
    {"wlan0", 3, {"10.0.0.5"}, false, true, false},  // down
    {"tun0", 4, {}, true, false, false},             // no IPv4 address
    {"br-x", 5, {"172.18.0.1"}, true, true, false},
};

struct ChoiceCase {
    const char* name;
    std::string given;
    std::string interfaceName;  // empty: refused
    std::string address;        // the address requests leave from, or the error
};

class ChooseInterfaceTest : public ::testing::TestWithParam<ChoiceCase> {};

// An empty interfaceName selects the refusal branch, where the address field is compared with the
// error text instead.
TEST_P(ChooseInterfaceTest, NameOrAddress) {
    const ChoiceCase& c = GetParam();
    const InterfaceChoice choice = ChooseInterface(kInterfaces, c.given);
    if (c.interfaceName.empty()) {
        EXPECT_FALSE(choice.chosen);
        EXPECT_EQ(choice.error, c.address);
    } else {
        // This must be an ASSERT: the lines below dereference chosen, which holds nothing after a
        // refusal.
        ASSERT_TRUE(choice.chosen) << choice.error;
        EXPECT_EQ(choice.chosen->name, c.interfaceName);
        EXPECT_EQ(choice.address, c.address);
        EXPECT_EQ(choice.error, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseInterfaceTest,
    ::testing::Values(ChoiceCase{"ByName", "eth0", "eth0", "192.168.1.20"},
                      ChoiceCase{"BySecondAddress", "192.168.1.21", "eth0", "192.168.1.21"},
                      ChoiceCase{"LoopbackByName", "lo", "lo", "127.0.0.1"},
                      ChoiceCase{"NameIsCaseSensitive", "ETH0", "",
                                 "no interface is named or has the address ETH0"},
                      ChoiceCase{"Unknown", "eth9", "",
                                 "no interface is named or has the address eth9"},
                      ChoiceCase{"AddressOfNone", "10.9.9.9", "",
                                 "no interface is named or has the address 10.9.9.9"},
                      ChoiceCase{"Down", "wlan0", "", "interface wlan0 is down"},
                      ChoiceCase{"DownByAddress", "10.0.0.5", "", "interface wlan0 is down"},
                      ChoiceCase{"NoIpv4", "tun0", "", "interface tun0 has no IPv4 address"}),
    [](const auto& p) { return std::string(p.param.name); });

// lo drops out for want of multicast, wlan0 because it is down, and tun0 for lacking both
// multicast and an address. The comparison is of vectors, so the order of the list must be kept
// too.
TEST(LookupInterfaces, OnlyThoseUpWithMulticastAndAnAddress) {
    std::vector<std::string> names;
    for (const NetworkInterface& each : LookupInterfaces(kInterfaces))
        names.push_back(each.name);
    EXPECT_EQ(names, (std::vector<std::string>{"eth0", "br-x"}));
}

// The private namespace of the tests: lo, up, with 127.0.0.1; the group is
// routed over it (scripts/netns-run), from 127.0.0.1.
TEST(ListNetworkInterfaces, SeesThisNamespace) {
    const std::vector<NetworkInterface> here = ListNetworkInterfaces();
    // Stops the test here if the list is empty, before here[0] is read.
    ASSERT_EQ(here.size(), 1u);
    EXPECT_EQ(here[0].name, "lo");
    EXPECT_TRUE(here[0].up);
    EXPECT_TRUE(here[0].loopback);
    // Linux numbers interfaces from 1, so 0 would mean the index was not filled in.
    EXPECT_NE(here[0].index, 0u);
    EXPECT_EQ(here[0].addresses, (std::vector<std::string>{"127.0.0.1"}));
    const RouteProbe route = ProbeRoute("224.0.1.40", 2887);
    EXPECT_TRUE(route.routed) << route.errorText;
    EXPECT_EQ(route.source, "127.0.0.1");
}

}  // namespace
