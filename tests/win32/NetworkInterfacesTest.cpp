// The Windows interface listing and choice: by address only, over this
// machine's addresses; and the route probe of the private namespace.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/AsyncSocket.h"
#include "system/NetworkInterfaces.h"

namespace {

class WindowsInterfaces : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SocketLayer::Start()); }
};

TEST_F(WindowsInterfaces, ListingHasTheLoopbackAddressAsAnInterface) {
    const std::vector<NetworkInterface> here = ListNetworkInterfaces();
    const NetworkInterface* loopback = InterfaceWithAddress(here, "127.0.0.1");
    ASSERT_NE(loopback, nullptr);
    EXPECT_EQ(loopback->name, "127.0.0.1");
    EXPECT_TRUE(loopback->loopback);
    EXPECT_TRUE(loopback->CarriesLookups());
    EXPECT_FALSE(LookupInterfaces(here).empty());
}

struct ChoiceCase {
    const char* given;
    const char* error;  // empty: chosen, leaving from the address given
};

TEST_F(WindowsInterfaces, ChosenByAddressOnly) {
    const std::vector<NetworkInterface> here = ListNetworkInterfaces();
    const ChoiceCase cases[] = {
        {"127.0.0.1", ""},
        {"eth9", "on Windows the interface is chosen by its address, and eth9 is no IPv4 address"},
        {"127.1",
         "on Windows the interface is chosen by its address, and 127.1 is no IPv4 address"},
        {"", "on Windows the interface is chosen by its address, and  is no IPv4 address"},
        {"10.9.9.9", "no interface has the address 10.9.9.9"},
    };
    for (const ChoiceCase& c : cases) {
        const InterfaceChoice choice = ChooseInterface(here, c.given);
        EXPECT_EQ(choice.error, c.error) << c.given;
        EXPECT_EQ(choice.chosen.has_value(), *c.error == '\0') << c.given;
        if (choice.chosen)
            EXPECT_EQ(choice.address, c.given);
        else
            EXPECT_NE(choice.errorNumber, 0) << c.given;
    }
}

// The tests run in a private namespace whose group route is over lo
// (scripts/netns-run), so the probe finds it from 127.0.0.1.
TEST_F(WindowsInterfaces, RouteProbeFindsTheGroupsRoute) {
    const RouteProbe route = ProbeRoute("224.0.1.40", 2887);
    EXPECT_TRUE(route.routed) << route.errorText;
    EXPECT_EQ(route.source, "127.0.0.1");
    EXPECT_FALSE(ProbeRoute("no address", 2887).routed);
}

}  // namespace
