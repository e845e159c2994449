/*
 * Explains one lookup from the facts passed in, as advice to read or as a JSON object. Both forms
 * first settle which interfaces the lookup left by, through InterfacesLeftBy. The text uses that
 * list to suggest only interfaces not tried yet, and the JSON to mark the ones used. The neighbour
 * table then serves to tell a device that is present but silent from one this machine has not met.
 */
#include "LookupExplanation.h"

#include <algorithm>

#include "protocol/EntryRules.h"

namespace {

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// An interface a lookup left by: its name (empty when no interface holds
// the source address) and the address it left from.
struct LeftBy {
    std::string name;
    std::string address;
};

// True when neither all interfaces nor a particular one was asked for. The interface is then
// worked out from groupRoute, not read from sentBy, so every place that reads the list has to
// agree with this test.
bool RoutesChose(const LookupRecord& record) {
    return !record.allInterfaces && record.chosenBy.empty();
}

// An entry of sentBy, "eth1 (10.0.0.5)", taken apart.
LeftBy LeftByOf(const std::string& sentBy) {
    const std::size_t open = sentBy.find(" (");
    // An empty entry has no " (", so the test stops before back(), which needs at least one
    // character. An entry of another form gives its text up to the first space as the name, and no
    // address.
    if (open == std::string::npos || sentBy.back() != ')')
        return {sentBy.substr(0, sentBy.find(' ')), ""};
    return {sentBy.substr(0, open), sentBy.substr(open + 2, sentBy.size() - open - 3)};
}

// The interfaces the lookup left by: the one the routes picked, or those
// that the record names.
std::vector<LeftBy> InterfacesLeftBy(const LookupFacts& facts) {
    std::vector<LeftBy> left;
    if (RoutesChose(facts.record)) {
        // Without a route the list stays empty, as nothing can have left.
        if (facts.groupRoute.routed) {
            const NetworkInterface* by =
                InterfaceWithAddress(facts.interfaces, facts.groupRoute.source);
            left.push_back({by ? by->name : "", facts.groupRoute.source});
        }
    } else {
        for (const std::string& each : facts.record.sentBy)
            left.push_back(LeftByOf(each));
    }
    return left;
}

// Names are compared whole. An entry left without a name matches no named interface, so the one it
// stands for can still be listed among the others.
bool LeftByInterface(const std::vector<LeftBy>& left, const std::string& name) {
    return std::any_of(left.begin(), left.end(), [&](const LeftBy& l) { return l.name == name; });
}

// The MAC address to find in the neighbour table, normalised; empty when
// the lookup was given no valid one.
std::string MacToFind(const LookupRecord& record) {
    // A copy, because the check may rewrite its argument; the record keeps the MAC address as it
    // was given.
    std::string mac = record.mac;
    return ValidateMacText(mac) ? mac : std::string();
}

// Falls back to the index, as in "interface 3", when the entry has no name.
std::string InterfaceOf(const NeighbourEntry& entry) {
    return entry.interfaceName.empty() ? "interface " + std::to_string(entry.interfaceIndex)
                                       : entry.interfaceName;
}

// Where the neighbour table saw a device that kept silent, and why it may
// not have answered; or that the table does not know it.
std::string ExplainNeighbours(const LookupFacts& facts, const std::vector<LeftBy>& left) {
    const LookupRecord& record = facts.record;
    const std::string mac = MacToFind(record);
    // Nothing to explain once the device answered, and nothing to search for without a valid MAC
    // address.
    if (record.answered || mac.empty())
        return {};
    // Comes before the search, so that an unreadable table is not reported as one that lacks the
    // device.
    if (!facts.neighbours.read)
        return "The neighbour table could not be read (" + facts.neighbours.errorText + ").\n";
    const std::vector<NeighbourEntry> seen = NeighboursWithMac(facts.neighbours, mac);
    if (seen.empty()) {
        return mac +
               " is not in this machine's neighbour table: this machine has not talked with it "
               "lately.\n";
    }
    const std::string port = std::to_string(record.port);
    std::string text = mac + " was seen";
    // One device may have several entries; they are joined in one sentence, "at ... on eth0 (...)
    // and at ... on wlan0 (...)".
    for (std::size_t i = 0; i < seen.size(); ++i) {
        text += std::string(i ? " and" : "") + " at " + seen[i].address + " on " +
                InterfaceOf(seen[i]) + " (" + NeighbourStateWord(seen[i].state) + ")";
    }
    text += ": the device is on this network but did not answer on port " + port + ":\n";
    text += "  the device's port may differ from UDP_PORT (" + port +
            " here): --port N asks on another\n";
    // A local port of 0 means that the number is not known, so the hint is worded without it.
    text += record.localPort != 0
                ? "  a firewall may drop the reply to this machine's port " +
                      std::to_string(record.localPort) + "\n"
                : std::string("  a firewall may drop the reply to the lookup's port\n");
    // The interfaces already suggested: a device with two addresses on eth1 gets one hint for
    // eth1, not two.
    std::vector<std::string> named;
    for (const NeighbourEntry& entry : seen) {
        const std::string& name = entry.interfaceName;
        // Without a name there is nothing to give to --interface, and an interface the lookup
        // already left by is no new advice.
        if (name.empty() || LeftByInterface(left, name) ||
            std::find(named.begin(), named.end(), name) != named.end())
            continue;
        named.push_back(name);
        text += "  the lookup left by another interface than " + name +
                ": zerant-cli --interface " + name + " get " + mac + "\n";
    }
    return text;
}

}  // namespace

std::string ExplainLookup(const LookupFacts& facts) {
    const LookupRecord& record = facts.record;
    const RouteProbe& groupRoute = facts.groupRoute;
    const std::vector<LeftBy> left = InterfacesLeftBy(facts);
    std::string text;

    if (RoutesChose(record)) {
        if (!groupRoute.routed) {
            text += "224.0.1.40 has no route on this machine, so the lookup could not leave (" +
                    groupRoute.errorText + "); --interface names the interface to send by.\n";
        } else {
            // front() relies on InterfacesLeftBy having added one entry, which it does whenever
            // the routes chose and groupRoute is routed. Its name may still be empty.
            const std::string& name = left.front().name;
            text += "The lookup left by " + (name.empty() ? std::string("an interface") : name) +
                    " from " + groupRoute.source +
                    ": the interface that the routing table picks for 224.0.1.40.\n";
        }
    } else if (record.sentBy.empty()) {
        text += "The lookup did not leave: no interface took it.\n";
    } else {
        // The reason reads "--all-interfaces", or "as ... asks" with the text of chosenBy put in.
        const std::string how = record.allInterfaces ? std::string("--all-interfaces")
                                                     : "as " + record.chosenBy + " asks";
        text += "The lookup left by " + Joined(record.sentBy) + " (" + how + ").\n";
    }

    if (record.datagrams == 0) {
        text += "Nothing came back: no datagram reached the socket of this lookup.\n";
    } else {
        // Datagrams may have come without being the answer, so the count and the outcome are told
        // separately. Senders are joined as the record lists them and may be fewer than the
        // datagrams.
        text += std::to_string(record.datagrams) +
                (record.datagrams == 1 ? " datagram came back" : " datagrams came back") +
                ", from " + Joined(record.senders) +
                (record.answered ? "; one is the device's answer.\n"
                                 : "; none is an answer from a device with this MAC address.\n");
    }

    text += ExplainNeighbours(facts, left);

    // Holds pointers into facts.interfaces, which stay good because facts is not changed here.
    std::vector<const NetworkInterface*> others;
    for (const NetworkInterface& candidate : facts.interfaces) {
        if (candidate.CarriesLookups() && !LeftByInterface(left, candidate.name))
            others.push_back(&candidate);
    }
    // Ends the text here, so neither the list of commands nor the --all-interfaces hint follows
    // when there is nothing else to try.
    if (others.empty()) {
        text += "No other interface is up, carries multicast and has an IPv4 address.\n";
        return text;
    }
    text += record.answered ? "Other interfaces that carry lookups:\n"
                            : "Other interfaces the device could be on:\n";
    for (const NetworkInterface* other : others) {
        // The commands repeat the MAC address as the record holds it, not the normalised form used
        // for the neighbour table.
        text += "  " + other->Describe() + ": zerant-cli --interface " + other->name + " get " +
                record.mac + "\n";
    }
    // Left out when the lookup already went by all interfaces, as it would suggest the same run
    // again.
    if (!record.allInterfaces)
        text +=
            "or every one of them at once: zerant-cli --all-interfaces get " + record.mac + "\n";
    return text;
}

// Gives the same facts without the advice. Unlike the text, it lists the neighbour entries even
// when the device answered, and all interfaces, including those that cannot carry a lookup.
JsonWriter ExplainLookupJson(const LookupFacts& facts) {
    const LookupRecord& record = facts.record;
    const std::vector<LeftBy> left = InterfacesLeftBy(facts);
    // The order of the tests counts: after the routes and --all-interfaces are ruled out, chosenBy
    // is not empty, and any value but "--interface" is reported as "setting".
    const char* choice = RoutesChose(record)                ? "routes"
                         : record.allInterfaces             ? "--all-interfaces"
                         : record.chosenBy == "--interface" ? "--interface"
                                                            : "setting";

    // The route is reported even when an option or a setting chose the interface, so it may name
    // another one than sentBy does.
    const NetworkInterface* routeBy =
        InterfaceWithAddress(facts.interfaces, facts.groupRoute.source);
    JsonWriter route;
    route.Field("routed", facts.groupRoute.routed)
        .Field("source", facts.groupRoute.source)
        .Field("interface", routeBy ? routeBy->name : std::string())
        .Field("error", facts.groupRoute.errorText);

    std::vector<JsonWriter> sentBy;
    // When the routes chose, this holds the route's source address and not the record's own sentBy
    // entries.
    for (const LeftBy& each : left) {
        JsonWriter by;
        by.Field("interface", each.name).Field("address", each.address);
        sentBy.push_back(by);
    }

    std::vector<JsonWriter> interfaces;
    for (const NetworkInterface& each : facts.interfaces) {
        JsonWriter i;
        i.Field("name", each.name)
            .Field("index", static_cast<long long>(each.index))
            .Field("addresses", each.addresses)
            .Field("up", each.up)
            .Field("multicast", each.multicast)
            .Field("loopback", each.loopback)
            .Field("carriesLookups", each.CarriesLookups())
            .Field("used", LeftByInterface(left, each.name));
        interfaces.push_back(i);
    }

    JsonWriter table;
    table.Field("read", facts.neighbours.read).Field("error", facts.neighbours.errorText);
    std::vector<JsonWriter> neighbours;
    const std::string mac = MacToFind(record);
    // Without a valid MAC address the array stays empty; whether the table could be read is told
    // apart in neighbourTable.
    if (!mac.empty()) {
        for (const NeighbourEntry& entry : NeighboursWithMac(facts.neighbours, mac)) {
            JsonWriter n;
            n.Field("address", entry.address)
                .Field("mac", entry.mac)
                .Field("interface", entry.interfaceName)
                .Field("state", NeighbourStateWord(entry.state));
            neighbours.push_back(n);
        }
    }

    JsonWriter json;
    // The casts pick the long long overload of Field, whatever integer type the record uses.
    json.Field("port", static_cast<long long>(record.port))
        .Field("localPort", static_cast<long long>(record.localPort))
        .Field("choice", choice)
        .Field("route", route)
        .Field("sentBy", sentBy)
        .Field("datagrams", record.datagrams)
        .Field("senders", record.senders)
        .Field("answered", record.answered)
        .Field("interfaces", interfaces)
        .Field("neighbourTable", table)
        .Field("neighbours", neighbours);
    return json;
}
