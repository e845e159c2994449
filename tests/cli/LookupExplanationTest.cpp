// The diagnosis after a lookup, over made-up interfaces and routes: it says
// only what was seen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LookupExplanation.h"

namespace {

const std::vector<NetworkInterface> kInterfaces = {
    {"lo", 1, {"127.0.0.1"}, true, false, true},
    {"wlan0", 2, {"192.168.1.20"}, true, true, false},
    {"eth0", 3, {"10.0.0.5"}, true, true, false},
    {"eth1", 4, {"10.1.0.5"}, false, true, false},  // down: never offered
};

struct ExplainCase {
    const char* name;
    LookupRecord record;
    RouteProbe route;
    std::string text;
};

class ExplainLookupTest : public ::testing::TestWithParam<ExplainCase> {};

TEST_P(ExplainLookupTest, Text) {
    EXPECT_EQ(ExplainLookup(GetParam().record, kInterfaces, GetParam().route), GetParam().text);
}

const RouteProbe kByWlan{true, "192.168.1.20", 0, ""};
const std::string kMac = "00-40-96-0a-0b-0c";

INSTANTIATE_TEST_SUITE_P(
    Cases, ExplainLookupTest,
    ::testing::Values(
        ExplainCase{"RoutesChoseNothingCame",
                    {kMac, "", false, {""}, {}, 0, false},
                    kByWlan,
                    "The lookup left by wlan0 from 192.168.1.20: the interface that the routing "
                    "table picks for 224.0.1.40.\n"
                    "Nothing came back: no datagram reached the socket of this lookup.\n"
                    "Other interfaces the device could be on:\n"
                    "  eth0 (10.0.0.5): zerant-cli --interface eth0 get 00-40-96-0a-0b-0c\n"
                    "or every one of them at once: zerant-cli --all-interfaces get "
                    "00-40-96-0a-0b-0c\n"},
        ExplainCase{"OthersAnswered",
                    {kMac,
                     "the Interface setting",
                     false,
                     {"eth0 (10.0.0.5)"},
                     {"10.0.0.9", "10.0.0.10"},
                     3,
                     false},
                    kByWlan,
                    "The lookup left by eth0 (10.0.0.5) (as the Interface setting asks).\n"
                    "3 datagrams came back, from 10.0.0.9, 10.0.0.10; none is an answer from a "
                    "device with this MAC address.\n"
                    "Other interfaces the device could be on:\n"
                    "  wlan0 (192.168.1.20): zerant-cli --interface wlan0 get "
                    "00-40-96-0a-0b-0c\n"
                    "or every one of them at once: zerant-cli --all-interfaces get "
                    "00-40-96-0a-0b-0c\n"},
        ExplainCase{"EveryInterfaceNoneLeft",
                    {kMac, "", true, {}, {}, 0, false},
                    kByWlan,
                    "The lookup did not leave: no interface took it.\n"
                    "Nothing came back: no datagram reached the socket of this lookup.\n"
                    "Other interfaces the device could be on:\n"
                    "  wlan0 (192.168.1.20): zerant-cli --interface wlan0 get "
                    "00-40-96-0a-0b-0c\n"
                    "  eth0 (10.0.0.5): zerant-cli --interface eth0 get 00-40-96-0a-0b-0c\n"},
        ExplainCase{"NoRoute",
                    {kMac, "", false, {}, {}, 0, false},
                    {false, "", 101, "Network is unreachable"},
                    "224.0.1.40 has no route on this machine, so the lookup could not leave "
                    "(Network is unreachable); --interface names the interface to send by.\n"
                    "Nothing came back: no datagram reached the socket of this lookup.\n"
                    "Other interfaces the device could be on:\n"
                    "  wlan0 (192.168.1.20): zerant-cli --interface wlan0 get "
                    "00-40-96-0a-0b-0c\n"
                    "  eth0 (10.0.0.5): zerant-cli --interface eth0 get 00-40-96-0a-0b-0c\n"
                    "or every one of them at once: zerant-cli --all-interfaces get "
                    "00-40-96-0a-0b-0c\n"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
