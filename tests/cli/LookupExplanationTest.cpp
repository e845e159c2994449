// The diagnosis after a lookup, over made-up interfaces, routes and
// neighbour tables: it says only what was seen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LookupExplanation.h"

namespace {

// The fields after the index are the addresses, then up, multicast and loopback, as the keys in
// StableKeys show. The expected texts offer only wlan0 and eth0: lo is a loopback without
// multicast, and eth1 has multicast but is down. The indexes 2 and 3 are those the neighbour
// tables below give for wlan0 and eth0, so a renumbering must be made in both places.
const std::vector<NetworkInterface> kInterfaces = {
    {"lo", 1, {"127.0.0.1"}, true, false, true},
    {"wlan0", 2, {"192.168.1.20"}, true, true, false},
    {"eth0", 3, {"10.0.0.5"}, true, true, false},
    {"eth1", 4, {"10.1.0.5"}, false, true, false},  // down: never offered
};

const RouteProbe kByWlan{true, "192.168.1.20", 0, ""};
// In lower case, the form that the texts print. kSeenOnEth0 holds the same address in capitals, so
// a comparison that minds case would miss it there.
const std::string kMac = "00-40-96-0a-0b-0c";

// A table that holds other devices only.
const NeighbourTable kOthers{
    true, {{"192.168.1.1", "00-11-22-33-44-55", 2, "wlan0", NeighbourState::Reachable}}, 0, ""};
// The device seen on eth0, with its MAC in capitals as another system may keep it.
const NeighbourTable kSeenOnEth0{
    true,
    {{"192.168.1.1", "00-11-22-33-44-55", 2, "wlan0", NeighbourState::Reachable},
     {"10.0.0.7", "00-40-96-0A-0B-0C", 3, "eth0", NeighbourState::Stale}},
    0,
    ""};

// An empty chosenBy stands for the choice of the routing table; other values are printed as the
// one who asks, as in "as --interface asks". In sentBy, an empty list means that nothing left,
// while {""} means one send whose interface is the one the route points to. The count of datagrams
// is kept apart from the senders, since one sender may send several: OthersAnswered has 3
// datagrams from 2 addresses.
LookupRecord Record(std::string chosenBy, bool all, std::vector<std::string> sentBy,
                    std::vector<std::string> senders, int datagrams, bool answered) {
    // The values follow the member order of LookupRecord. The last two are the port asked and the
    // local port, which the texts name in "did not answer on port 2887" and "this machine's port
    // 40123".
    return {kMac, chosenBy, all, sentBy, senders, datagrams, answered, 2887, 40123};
}

// One situation with the full text expected for it. The interfaces are not part of a case:
// kInterfaces serves them all, so a change there touches every text that lists interfaces.
struct ExplainCase {
    const char* name;
    LookupRecord record;
    RouteProbe route;
    NeighbourTable table;
    std::string text;
};

class ExplainLookupTest : public ::testing::TestWithParam<ExplainCase> {};

// The text is compared whole, so the order of its parts, the indents and the final line feed all
// count.
TEST_P(ExplainLookupTest, Text) {
    const ExplainCase& c = GetParam();
    EXPECT_EQ(ExplainLookup({c.record, kInterfaces, c.route, c.table}), c.text);
}

const std::string kRoutesPickWlan =
    "The lookup left by wlan0 from 192.168.1.20: the interface that the routing table picks for "
    "224.0.1.40.\n";
// Depends on the count of datagrams alone: it also follows the texts that say the lookup did not
// leave.
const std::string kNothingCame =
    "Nothing came back: no datagram reached the socket of this lookup.\n";
// For a table that was read but has no entry for the MAC. A table that could not be read gets
// another sentence, because then nothing is known about the device.
const std::string kNotInTable =
    "00-40-96-0a-0b-0c is not in this machine's neighbour table: this machine has not talked "
    "with it lately.\n";
// Closes the list of interfaces, hence the small first letter. It is left out when the lookup
// already went to every interface, as in EveryInterfaceNoneLeft, where the advice would repeat
// what was just tried.
const std::string kOrEveryOne =
    "or every one of them at once: zerant-cli --all-interfaces get 00-40-96-0a-0b-0c\n";

// The cases vary who chose the interface, what came back and what the table knows. The list of
// other interfaces leaves out the one used: a lookup by the routes went out by wlan0, so only eth0
// is offered; one sent by eth0 offers wlan0; when nothing left, both are offered. The name of a
// case becomes part of its test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplainLookupTest,
    ::testing::Values(
        ExplainCase{"RoutesChoseNothingCame", Record("", false, {""}, {}, 0, false), kByWlan,
                    kOthers,
                    kRoutesPickWlan + kNothingCame + kNotInTable +
                        "Other interfaces the device could be on:\n"
                        "  eth0 (10.0.0.5): zerant-cli --interface eth0 get 00-40-96-0a-0b-0c\n" +
                        kOrEveryOne},
        ExplainCase{"OthersAnswered",
                    Record("the Interface setting", false, {"eth0 (10.0.0.5)"},
                           {"10.0.0.9", "10.0.0.10"}, 3, false),
                    kByWlan, kOthers,
                    "The lookup left by eth0 (10.0.0.5) (as the Interface setting asks).\n"
                    "3 datagrams came back, from 10.0.0.9, 10.0.0.10; none is an answer from a "
                    "device with this MAC address.\n" +
                        kNotInTable +
                        "Other interfaces the device could be on:\n"
                        "  wlan0 (192.168.1.20): zerant-cli --interface wlan0 get "
                        "00-40-96-0a-0b-0c\n" +
                        kOrEveryOne},
        ExplainCase{"EveryInterfaceNoneLeft", Record("", true, {}, {}, 0, false), kByWlan, kOthers,
                    "The lookup did not leave: no interface took it.\n" + kNothingCame +
                        kNotInTable +
                        "Other interfaces the device could be on:\n"
                        "  wlan0 (192.168.1.20): zerant-cli --interface wlan0 get "
                        "00-40-96-0a-0b-0c\n"
                        "  eth0 (10.0.0.5): zerant-cli --interface eth0 get 00-40-96-0a-0b-0c\n"},
        ExplainCase{"NoRoute", Record("", false, {}, {}, 0, false),
                    RouteProbe{false, "", 101, "Network is unreachable"}, kOthers,
                    "224.0.1.40 has no route on this machine, so the lookup could not leave "
                    "(Network is unreachable); --interface names the interface to send by.\n" +
                        kNothingCame + kNotInTable +
                        "Other interfaces the device could be on:\n"
                        "  wlan0 (192.168.1.20): zerant-cli --interface wlan0 get "
                        "00-40-96-0a-0b-0c\n"
                        "  eth0 (10.0.0.5): zerant-cli --interface eth0 get 00-40-96-0a-0b-0c\n" +
                        kOrEveryOne},
        // The device is known on eth0 while the lookup left by wlan0: every
        // cause, the last with the option that picks eth0.
        ExplainCase{"SeenOnAnotherInterface", Record("", false, {""}, {}, 0, false), kByWlan,
                    kSeenOnEth0,
                    kRoutesPickWlan + kNothingCame +
                        "00-40-96-0a-0b-0c was seen at 10.0.0.7 on eth0 (stale): the device is on "
                        "this network but did not answer on port 2887:\n"
                        "  the device's port may differ from UDP_PORT (2887 here): --port N asks "
                        "on another\n"
                        "  a firewall may drop the reply to this machine's port 40123\n"
                        "  the lookup left by another interface than eth0: zerant-cli --interface "
                        "eth0 get 00-40-96-0a-0b-0c\n"
                        "Other interfaces the device could be on:\n"
                        "  eth0 (10.0.0.5): zerant-cli --interface eth0 get 00-40-96-0a-0b-0c\n" +
                        kOrEveryOne},
        // The lookup left by the device's interface: no other interface is blamed.
        ExplainCase{"SeenOnTheInterfaceUsed",
                    Record("--interface", false, {"eth0 (10.0.0.5)"}, {}, 0, false), kByWlan,
                    kSeenOnEth0,
                    "The lookup left by eth0 (10.0.0.5) (as --interface asks).\n" + kNothingCame +
                        "00-40-96-0a-0b-0c was seen at 10.0.0.7 on eth0 (stale): the device is on "
                        "this network but did not answer on port 2887:\n"
                        "  the device's port may differ from UDP_PORT (2887 here): --port N asks "
                        "on another\n"
                        "  a firewall may drop the reply to this machine's port 40123\n"
                        "Other interfaces the device could be on:\n"
                        "  wlan0 (192.168.1.20): zerant-cli --interface wlan0 get "
                        "00-40-96-0a-0b-0c\n" +
                        kOrEveryOne},
        ExplainCase{"TableUnreadable", Record("", false, {""}, {}, 0, false), kByWlan,
                    NeighbourTable{false, {}, 97, "Address family not supported by protocol"},
                    kRoutesPickWlan + kNothingCame +
                        "The neighbour table could not be read (Address family not supported by "
                        "protocol).\n"
                        "Other interfaces the device could be on:\n"
                        "  eth0 (10.0.0.5): zerant-cli --interface eth0 get 00-40-96-0a-0b-0c\n" +
                        kOrEveryOne},
        // An answer needs no hint from the table.
        ExplainCase{"Answered",
                    Record("--interface", false, {"eth0 (10.0.0.5)"}, {"10.0.0.7"}, 1, true),
                    kByWlan, kSeenOnEth0,
                    "The lookup left by eth0 (10.0.0.5) (as --interface asks).\n"
                    "1 datagram came back, from 10.0.0.7; one is the device's answer.\n"
                    "Other interfaces that carry lookups:\n"
                    "  wlan0 (192.168.1.20): zerant-cli --interface wlan0 get 00-40-96-0a-0b-0c\n" +
                        kOrEveryOne}),
    [](const auto& p) { return std::string(p.param.name); });

// The keys a script reads, in their order, with every kind of value.
TEST(ExplainLookupJson, StableKeys) {
    // Made so that each kind of value shows up: a number, a text, a flag, a list and an object.
    // eth1 is left out to keep the expected text short, and lo stays as the one interface that
    // carries no lookups.
    const LookupFacts facts{Record("", false, {""}, {"10.0.0.9"}, 1, false),
                            {kInterfaces[0], kInterfaces[1], kInterfaces[2]},
                            kByWlan,
                            kSeenOnEth0};
    // Comparing the whole text pins the names and the order of the keys. The empty chosenBy comes
    // out as "routes", and the {""} in sentBy is resolved through the route to wlan0 and its
    // address, which also sets "used" there alone. Of the table's two entries only the one with
    // the MAC asked for is listed, with its capitals kept as the table has them.
    EXPECT_EQ(
        ExplainLookupJson(facts).Text(),
        R"({"port":2887,"localPort":40123,"choice":"routes",)"
        R"("route":{"routed":true,"source":"192.168.1.20","interface":"wlan0","error":""},)"
        R"("sentBy":[{"interface":"wlan0","address":"192.168.1.20"}],)"
        R"("datagrams":1,"senders":["10.0.0.9"],"answered":false,)"
        R"("interfaces":[)"
        R"({"name":"lo","index":1,"addresses":["127.0.0.1"],"up":true,"multicast":false,)"
        R"("loopback":true,"carriesLookups":false,"used":false},)"
        R"({"name":"wlan0","index":2,"addresses":["192.168.1.20"],"up":true,"multicast":true,)"
        R"("loopback":false,"carriesLookups":true,"used":true},)"
        R"({"name":"eth0","index":3,"addresses":["10.0.0.5"],"up":true,"multicast":true,)"
        R"("loopback":false,"carriesLookups":true,"used":false}],)"
        R"("neighbourTable":{"read":true,"error":""},)"
        R"("neighbours":[{"address":"10.0.0.7","mac":"00-40-96-0A-0B-0C","interface":"eth0",)"
        R"("state":"stale"}]})");
}

// A MAC address that the lookup refused is not looked for.
TEST(ExplainLookupJson, NoNeighboursForAnInvalidMac) {
    // The table holds an entry for the MAC that Record sets, so an empty list below can only come
    // from the MAC put in its place.
    LookupFacts facts{Record("", false, {}, {}, 0, false), kInterfaces, kByWlan, kSeenOnEth0};
    // Seven hex digits, one more than the short form 0a0b0c.
    facts.record.mac = "0a0b0c0";
    // The key stays, with an empty list, so a script can read it without first asking whether it
    // exists.
    EXPECT_NE(ExplainLookupJson(facts).Text().find(R"("neighbours":[])"), std::string::npos);
    // These two words occur both in the sentence for a missing entry and in the one for an
    // unreadable table, so neither may appear.
    EXPECT_EQ(ExplainLookup(facts).find("neighbour table"), std::string::npos);
}

}  // namespace
